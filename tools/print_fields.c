/* Prints the table of a view's fields, one per line: name, unit, meaning,
 * separated by tabs; the man page's OUTPUT section is made from it. */
#include <stdio.h>
#include <sundisk/solar.h>

int main(void) {
  const struct sundisk_field *fields = NULL;
  const size_t n = sundisk_view_fields(&fields);
  for (size_t k = 0; k < n; ++k)
    printf("%s\t%s\t%s\n", fields[k].name, fields[k].unit, fields[k].meaning);
  return ferror(stdout) ? 1 : 0;
}
