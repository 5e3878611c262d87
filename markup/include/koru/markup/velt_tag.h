// A start tag with its attributes, as read from tagged text and written back.
// The parsers keep no tree: a tag lives from its reading to the end of its
// handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace koru::markup {

class VeltTaggedInput;

class VeltTag {
 public:
  VeltTag() = default;
  explicit VeltTag(std::string name) : m_strName(std::move(name)) {}
  virtual ~VeltTag() = default;

  // Reads a start tag with the input just after its "<". FLAGS: kTagLowerCase
  // lower-cases the name. Attributes are read as HTML reads them: a name runs
  // to a space, "=", "/" or ">"; a value is quoted, or runs to a space or
  // ">"; an attribute without "=" has no value ("<td nowrap>"). None (with a
  // trace line) when the tag is malformed.
  static std::unique_ptr<VeltTag> ReadTag(VeltTaggedInput& input, std::uint32_t flags);

  // The tag written back: attributes in their source order, each value in
  // double quotes with any double quote inside written as "&quot;"; an
  // attribute read without a value is written bare.
  virtual std::string GetText() const;
  // Empties NAMES and VALUES, appends every pair; returns the number of pairs.
  virtual std::size_t GetAttributes(std::vector<std::string>& names,
                                    std::vector<std::string>& values) const;

  void SetName(std::string name) { m_strName = std::move(name); }
  const std::string& GetName() const { return m_strName; }
  bool IsEmpty() const { return m_bEmpty; }
  void SetEmpty(bool empty) { m_bEmpty = empty; }
  bool HasAttribute(std::string_view name) const;
  std::string GetAttribute(std::string_view name) const;
  // A repeated name keeps its first place and takes the last value.
  void SetAttribute(std::string name, std::string value);
  // An attribute without a value ("nowrap"); it reads as the empty value.
  void SetBareAttribute(std::string name);

 private:
  std::string m_strName;
  bool m_bEmpty = false;
  struct Attribute {
    std::string name;
    std::string value;
    bool bare = false;  // read without "=": written without a value
  };
  void Store(std::string name, std::string value, bool bare);
  // Index of attribute NAME in m_arrAttributes, or npos.
  std::size_t Find(std::string_view name) const;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Tags usually have a handful of attributes, found fastest by a scan; the
  // index by name is built only once a tag has this many, so that a tag with
  // thousands of attributes is still read in linear time.
  static constexpr std::size_t kIndexFrom = 16;

  std::vector<Attribute> m_arrAttributes;  // source order
  std::unordered_map<std::string, std::size_t> m_mapAttributes;  // name -> index; empty below kIndexFrom
};

}  // namespace koru::markup
