#include "koru/indexer/document_reading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "koru/config/file_ini.h"
#include "koru/indexer/build_memory.h"
#include "koru/indexer/html_document_reader.h"

namespace koru::indexer {
namespace {

// One worker's readers, one per document type, over field definitions of
// their own.
class Workspace {
 public:
  Workspace(const IndexDefinition& def, const FieldSet& fields) {
    try {
      if (field_defs_.load(def.fields.string()) != 1) {
        error_ = "cannot read " + def.fields.string();
        return;
      }
      for (std::size_t i = 0; i < def.types.size(); ++i)
        field_defs_.load_ftd(static_cast<int>(i), def.types[i].ftd.string(), 1);
      for (std::size_t i = 0; i < def.types.size(); ++i)
        readers_.push_back(std::make_unique<HtmlDocumentReader>(
            fields, field_defs_, static_cast<int>(i), def.special_tags.string(),
            [this](std::string_view note) { notes_.emplace_back(note); }));
    } catch (const std::exception& e) {
      error_ = e.what();
      readers_.clear();
    }
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  DocumentOutcome read(const DocumentSource& source) {
    DocumentOutcome o;
    const std::string& path = source.path;
    const auto type = static_cast<std::size_t>(source.type);
    if (!error_.empty() || type >= readers_.size()) {
      o.why = path + ": " + (error_.empty() ? "no such document type" : error_);
      return o;
    }
    try {
      o.text = readers_[type]->read_file(path, &o.why);
    } catch (const std::exception& e) {
      o.text.reset();
      o.why = path + ": " + e.what();
    }
    o.notes = std::move(notes_);
    notes_.clear();
    return o;
  }

 private:
  config::FileINI field_defs_;
  std::vector<std::unique_ptr<HtmlDocumentReader>> readers_;
  std::vector<std::string> notes_;  // of the document being read
  std::string error_;
};

// A before B as std::filesystem::path orders them: name by name along the
// path ("a/b" before "a-b", where the strings order the other way).
bool path_before(std::string_view a, std::string_view b) {
  for (;;) {
    const std::size_t ea = std::min(a.find('/'), a.size()), eb = std::min(b.find('/'), b.size());
    const int c = a.substr(0, ea).compare(b.substr(0, eb));
    if (c != 0) return c < 0;
    if (ea == a.size() || eb == b.size()) return ea == a.size() && eb != b.size();
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
}

}  // namespace

std::vector<DocumentSource> find_documents(const IndexDefinition& def, const std::filesystem::path& folder,
                                           std::string& error) {
  namespace fs = std::filesystem;
  std::vector<DocumentSource> docs;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + " is not a folder";
    return docs;
  }
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const int type = def.type_of(it->path());
    if (type >= 0) docs.push_back({fs::absolute(it->path()).lexically_normal().string(), type});
  }
  if (ec) error = "cannot list " + folder.string() + ": " + ec.message();
  std::sort(docs.begin(), docs.end(),
            [](const DocumentSource& a, const DocumentSource& b) { return path_before(a.path, b.path); });
  return docs;
}

void read_documents(const IndexDefinition& def, const FieldSet& fields, const std::vector<DocumentSource>& sources,
                    unsigned threads, const std::function<bool(std::size_t, DocumentOutcome&&)>& take) {
  retain_freed_memory();  // before the workers first allocate
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, sources.size()));
  if (threads <= 1) {
    Workspace w(def, fields);
    for (std::size_t i = 0; i < sources.size(); ++i)
      if (!take(i, w.read(sources[i]))) return;
    return;
  }

  // Workers take the next document in turn and leave its outcome in its
  // slot; this thread hands the slots over in order as they fill. A worker
  // runs at most a few documents ahead of the one handed over last, so that
  // a slow taker never has the whole collection waiting in memory.
  // Document I has slot I % AHEAD: free by then, as I - AHEAD was handed over.
  // Waiting workers are woken when half the slots are free again rather
  // than at every document: a wake-up is a system call or two.
  const std::size_t ahead = 4 * static_cast<std::size_t>(threads);
  std::vector<std::optional<DocumentOutcome>> slots(ahead);
  std::mutex mutex;
  std::condition_variable filled, room;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::size_t handed = 0;   // documents handed over, under the mutex
  std::size_t waiting = 0;  // workers waiting for room, under the mutex
  auto work = [&] {
    Workspace w(def, fields);
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= sources.size() || stop.load()) return;
      {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        room.wait(lock, [&] { return i < handed + ahead || stop.load(); });
        --waiting;
        if (stop.load()) return;
      }
      DocumentOutcome o = w.read(sources[i]);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slots[i % ahead] = std::move(o);
      }
      filled.notify_one();
    }
  };
  std::vector<std::jthread> workers;
  for (unsigned k = 0; k < threads; ++k) workers.emplace_back(work);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    DocumentOutcome o;
    {
      std::unique_lock<std::mutex> lock(mutex);
      filled.wait(lock, [&] { return slots[i % ahead].has_value(); });
      o = std::move(*slots[i % ahead]);
      slots[i % ahead].reset();
      handed = i + 1;
      if (waiting > 0 && handed % (ahead / 2) == 0) room.notify_all();
    }
    if (!take(i, std::move(o))) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      room.notify_all();
      break;
    }
  }
  // The jthreads join here; a worker still reading finishes its document.
}

}  // namespace koru::indexer
