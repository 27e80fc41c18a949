// Range handling shared by String and StringBuffer: a range outside its text
// or array is reported and cut to the part that lies inside.
#pragma once

#include <cstdint>

class CharArray;

// Logs "<operation> OOB" and the runtime-error report.
void reportOutOfRange(const char* operation);

// Copies units [srcBegin, srcEnd) of source (size units) into dst from
// dstBegin: nothing when srcEnd - srcBegin is 0 or less, "NullPointer" for a
// null dst, and only the part inside both sides when a range does not fit.
void copyUnitsToArray(const char16_t* source, int32_t size, int32_t srcBegin, int32_t srcEnd,
                      CharArray* dst, int32_t dstBegin, const char* operation);
