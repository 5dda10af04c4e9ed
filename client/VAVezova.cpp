/*
 * Defines construction without work and an assignment that copies nothing.
 */
#include <vavezova/VAVezova.h>

VAVezova::VAVezova() = default;

VAVezova& VAVezova::operator=(const VAVezova&) { return *this; }
