/* What every public header of sundisk shares: the statuses of the
 * reentrant functions. */
#ifndef SUNDISK_COMMON_H
#define SUNDISK_COMMON_H

/* No exception leaves a function of the library; C++ callers are told so. */
#ifdef __cplusplus
#define SUNDISK_NOEXCEPT noexcept
#else
#define SUNDISK_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What every reentrant sundisk_* function returns.  0 is success; the
 * caller's message buffer, where a function has one, holds the details
 * (the offending text, path, date or value). */
enum sundisk_status {
  SUNDISK_OK = 0,
  SUNDISK_NOT_A_DATE = 1,        /* no notation reads the text, or a field is out of range */
  SUNDISK_NULL_ARGUMENT = 2,     /* a pointer that must not be null is */
  SUNDISK_UNKNOWN_ZONE = 3,      /* a date whose zone no rule knows (read as UTC) */
  SUNDISK_OUTSIDE_TABLE = 4,     /* the instant lies outside the table's span */
  SUNDISK_TABLE_UNREADABLE = 5,  /* the table cannot be opened or read */
  SUNDISK_TABLE_DAMAGED = 6,     /* the file is not a table, or is truncated or inconsistent */
  SUNDISK_BAD_SITE = 7,          /* a site not finite or outside the documented ranges */
  SUNDISK_BAD_OPTION = 8,        /* an unknown model, a radius that is not positive, ... */
  SUNDISK_UNKNOWN_BODY = 9,      /* a body number or name no table has, or a pair not allowed */
  SUNDISK_NOT_IN_TABLE = 10,     /* the table lacks what was asked (nutations, a planet) */
  SUNDISK_BAD_TIME = 11,         /* an instant not finite or beyond the years -999999..999999 */
  SUNDISK_BUFFER_TOO_SMALL = 12, /* the output does not fit the caller's buffer */
  SUNDISK_NO_MEMORY = 13,        /* an allocation failed */
  SUNDISK_INTERNAL = 14          /* a failure the library did not foresee */
};

/* sundisk_status_text: one line naming a status.
 *
 * Given:   status  a value of enum sundisk_status
 * Returned (function value):
 *          a static text without a final newline ("success", "not a
 *          date", ...); "unknown status" for any other value. */
const char *sundisk_status_text(int status) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_COMMON_H */
