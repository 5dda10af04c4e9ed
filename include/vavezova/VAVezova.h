#pragma once

#include <vavezova/export.h>

// The library's own class: it holds no state, and creating one does no work.
class VAVEZOVA_API VAVezova {
public:
    VAVezova();
    VAVezova& operator=(const VAVezova&);
};
