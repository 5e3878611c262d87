#include "koru/indexer/textbase_writer.h"

#include "koru/indexer/paged_index.h"
#include "koru/indexer/tokenizer.h"
#include "koru/indexer/word_list_writer.h"

namespace koru::indexer {
namespace {

class WordListWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "word list"; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    WordListFiles files = build_word_list(ctx.vocabulary, ctx.corpus.fields);
    out.write(velt::kCompWords, 0, files.words);
    out.write(velt::kCompTables, 0, files.tables);
    out.write(velt::kCompTreeNos, 0, files.treenos);
  }
};

class InvertedIndexWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "inverted index"; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    InvertedIndexFiles files = build_inverted_index(ctx.vocabulary, ctx.layout.inverted());
    out.write(velt::kCompWordText, 0, files.wordtext);
    for (std::size_t i = 0; i < files.subfiles.size(); ++i)
      out.write(velt::kCompWrdTxt, static_cast<std::uint32_t>(i), files.subfiles[i]);
    ctx.preload.c = std::move(files.top_directory);
  }
};

class NumericIndexWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "numeric index"; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    for (const NumericIndexFile& f : build_numeric_indexes(ctx.corpus, ctx.layout.numeric(), ctx.message))
      out.write(velt::kCompNumb, f.number, f.bytes);
  }
};

void report_skipped_words(const Corpus& corpus, const MessageSink& message) {
  if (!message) return;
  for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) {
    const Text& text = corpus.texts[t - 1];
    if (text.skipped_long_words == 0) continue;
    message("text " + std::to_string(t) + (text.source.empty() ? "" : " (" + text.source + ")") + ": " +
            std::to_string(text.skipped_long_words) + " words longer than " +
            std::to_string(kMaxWordLength) + " bytes left out of the dictionary");
  }
}

}  // namespace

std::unique_ptr<ComponentWriter> make_word_list_writer() { return std::make_unique<WordListWriter>(); }
std::unique_ptr<ComponentWriter> make_inverted_index_writer() {
  return std::make_unique<InvertedIndexWriter>();
}
std::unique_ptr<ComponentWriter> make_numeric_index_writer() {
  return std::make_unique<NumericIndexWriter>();
}

std::vector<std::unique_ptr<ComponentWriter>> default_writers() {
  std::vector<std::unique_ptr<ComponentWriter>> writers;
  writers.push_back(make_word_list_writer());
  writers.push_back(make_inverted_index_writer());
  writers.push_back(make_numeric_index_writer());
  return writers;
}

BuildResult write_textbase(const Corpus& corpus, const std::string& destination,
                           const IndexLayout& layout, const MessageSink& message) {
  return write_textbase(corpus, destination, default_writers(), layout, message);
}

BuildResult write_textbase(const Corpus& corpus, const std::string& destination,
                           const std::vector<std::unique_ptr<ComponentWriter>>& writers,
                           const IndexLayout& layout, const MessageSink& message) {
  BuildResult result;
  const ComponentWriter* current = nullptr;
  try {
    if (layout.record_limit + 8 > std::min(layout.page_bytes, kMaxPageBytes))
      throw IndexError("posting records must fit a page with its count and one entry");
    if (corpus.name.empty() || corpus.name.size() > velt::kTextbaseNameMax)
      throw IndexError("the textbase name must have 1 to 8 characters");
    report_skipped_words(corpus, message);
    TextbaseOutput output(destination);
    BuildContext ctx{corpus, layout, message, Vocabulary::build(corpus, layout.record_limit, message), {}};
    for (const auto& w : writers) {
      current = w.get();
      w->write(ctx, output);
    }
    current = nullptr;
    output.commit();
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = current ? std::string(current->name()) + ": " + e.what() : e.what();
  }
  return result;
}

}  // namespace koru::indexer
