#pragma once

#include <string>

// Why the library decoded no object from a SOAP response, in one line for the user, read
// from the response as the library reads it: the response is empty or not well-formed
// XML; it holds a SOAP fault (under any prefix, in any body element; its faultstring is
// given); it has no soapenv:Body (naming the body element it has instead, such as
// SOAP-ENV:Body); the body has no response element; the response element has no
// carrying element; the carrying element has no text (and says when the value was sent
// by reference, through an href attribute, which is not followed); or the payload
// decoded to nothing. Control characters from the response are shown escaped.
std::string explainUndecodedResponse(const std::string& response);
