// Text between the library's byte strings and Java strings. Java text goes
// out as standard UTF-8 (not the modified UTF-8 of the JNI string
// functions); text from the library or the pad comes in bounded by its
// member size and read as UTF-8, or as ISO-8859-1 when it is not valid
// UTF-8, so one stray byte never garbles the rest.
#pragma once

#include <jni.h>

#include <cstddef>
#include <optional>
#include <string>

namespace morvane::jni {

bool is_ascii(const char *text);

// A new Java string from at most `max` bytes of `bytes`, ending at the
// first zero byte. Null with an error pending when the JVM refuses.
jstring new_string(JNIEnv *env, const char *bytes, size_t max);

// The UTF-8 bytes of a Java string (unpaired surrogates become U+FFFD);
// nothing for a null string or when the JVM raised an error.
std::optional<std::string> utf8_of(JNIEnv *env, jstring string);

}  // namespace morvane::jni
