/* What every public header of sundisk shares. */
#ifndef SUNDISK_COMMON_H
#define SUNDISK_COMMON_H

/* No exception leaves a function of the library; C++ callers are told so. */
#ifdef __cplusplus
#define SUNDISK_NOEXCEPT noexcept
#else
#define SUNDISK_NOEXCEPT
#endif

#endif /* SUNDISK_COMMON_H */
