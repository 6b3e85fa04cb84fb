// The SQLite schema as numbered steps. A database records the last step it
// ran in `schema_version`; opening it runs the steps after that one, all in
// one transaction, and refuses a database from a newer server.
#pragma once

#include <vector>

namespace sls {

struct Migration {
  int version = 0;
  const char* sql = nullptr;  // one or more statements, fixed text
};

// In order, starting at 1, without gaps.
const std::vector<Migration>& SqliteMigrations();
int SqliteLatestSchema();

}  // namespace sls
