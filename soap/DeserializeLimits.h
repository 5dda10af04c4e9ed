#pragma once

// The deepest element that decodes, counting the payload's document element as 1; a
// deeper one decodes as null, so that a hostile payload cannot exhaust the stack.
constexpr int kMaxPayloadDepth = 256;

// The texts that mark library names to be replaced by their file-system names.
constexpr const char* kLibNameMark = "ZRM_QV_LibName";
constexpr const char* kLibListMark = "ZRM_QV_LibList";
