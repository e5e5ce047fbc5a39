/* The machine-dependent part of the Java Native Interface on Windows, as
 * jni.h includes it: exported natives with the __stdcall convention (which
 * leaves 64-bit names undecorated), a 32-bit jint (Windows' long is 32 bits
 * too, so int is named), a 64-bit jlong and a signed jbyte. */
#ifndef MORVANE_JNI_MD_WINDOWS_H
#define MORVANE_JNI_MD_WINDOWS_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
