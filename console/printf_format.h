// Lets the compiler check the arguments of a printf-style function.
#pragma once

#if defined(__GNUC__)
#define UPGRADE_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define UPGRADE_PRINTF_FORMAT(fmt, args)
#endif
