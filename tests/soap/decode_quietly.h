#pragma once

#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Runs decode (given a QVSerDesSoapData, returning the decoded object), expects that
// nothing reached standard error, and returns the object's text; the object is deleted.
template <class Decode>
std::string decodeQuietly(Decode decode, const std::string& label)
{
    QVSerDesSoapData serdes;
    testing::internal::CaptureStderr();
    std::unique_ptr<QKObject> object(decode(serdes));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << label;
    return renderObjectText(object.get());
}
