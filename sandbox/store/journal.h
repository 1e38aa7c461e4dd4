// The data file kept as a snapshot and a journal beside it: a write appends
// one line of what changed ("FILE.journal"), and the whole state is written
// again only at the first save of a run, after bulk changes, when the journal
// has grown past the snapshot, and at stop. Loading replays the journal over
// the snapshot; a last line cut short by a crash is dropped.
#pragma once

#include <map>
#include <string>

#include "core/err.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

class DataFile {
 public:
  explicit DataFile(std::string path);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // What one save writes, taken under State::mu and written outside it.
  struct Pending {
    bool snapshot = false;
    std::string text;  // the snapshot, or one journal line; "" = nothing changed
  };
  // Under `st.mu`: loads the snapshot and replays the journal. False when
  // there is no data file.
  Result<bool> load(State& st);
  // Under `st.mu`: what changed since the last save (`compact`: the whole state).
  Pending collect(State& st, bool compact);
  // Outside `st.mu`. After a failure the next save writes a whole snapshot.
  Result<> write(const Pending& p);

  const std::string& journalPath() const { return journal_; }

 private:
  Result<> append(const std::string& line);
  void closeJournal();

  std::string path_;
  std::string journal_;
  std::string generation_;  // the snapshot's, named by the journal's first line
  int fd_ = -1;             // the journal, open for appending
  size_t journalBytes_ = 0;
  size_t snapshotBytes_ = 0;
  bool needSnapshot_ = true;
  // What the last save wrote of the small parts, to tell whether they changed.
  std::map<std::string, std::string> written_;
  size_t batchesWritten_ = 0;
};

}  // namespace budgora::sandbox
