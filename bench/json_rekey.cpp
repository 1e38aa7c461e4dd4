// What `--json` does with a list answer, as a command for side-by-side timing:
// decode the file, re-key it to snake_case, write the document to stdout.
#include <cstdio>
#include <iostream>

#include "json_file.h"
#include "jsonx/jsonx.h"
#include "output/output.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: json_rekey FILE\n");
    return 2;
  }
  std::ios::sync_with_stdio(false);
  std::string raw;
  if (!budgora::bench::readFile(argv[1], raw)) {
    std::fprintf(stderr, "json_rekey: cannot read %s\n", argv[1]);
    return 1;
  }
  auto v = budgora::jsonx::DecodeBuffer(raw);
  if (!v) {
    std::fprintf(stderr, "json_rekey: %s\n", v.error().message().c_str());
    return 1;
  }
  auto r = budgora::output::JSON(std::cout, budgora::jsonx::Snake(std::move(*v)));
  if (!r) {
    std::fprintf(stderr, "json_rekey: %s\n", r.error().message().c_str());
    return 1;
  }
  return 0;
}
