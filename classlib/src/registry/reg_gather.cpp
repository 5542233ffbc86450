// RegKey: lists kept in the maker's product records, gathered by following
// the records' references.
#include <bvc/reg_iter.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <bvc/string_vector.h>

namespace BVC {
namespace {

// The parts of a comma-separated text; empty parts name nothing and are dropped.
_Vector<String> splitList(const char* text, const char* delimiters) {
  _Vector<String> parts = splitString(String(text), delimiters);
  parts.remove(String());
  return parts;
}

void appendAll(_Vector<String>& to, const _Vector<String>& from) { to.insertRange(to.end(), from.begin(), from.end()); }

}  // namespace

// Builds the key from the maker's key plus path and copies out the name of each direct sub-key. A
// key that cannot be opened reports counts of 0, so the end index is then 0.
_Vector<String> RegKey::subKeyNames(const String& path) {
  RegKey key(&root(kMakerKey), path);
  _Vector<String> names;
  for (RegKeyIter it(key), end(key.counts()); !it.equals(end); ++it) names.pushBack(it->name());
  return names;
}

// Follows references by calling itself. With names "x" and list "A,B,C", it takes value_name from
// record A\x, then reads that record's value "B" as names to look up with list "B,C", and its
// value "C" as names to look up with list "C". Each level drops the front category, so the
// recursion ends even when records refer to each other in a circle.
_Vector<String> RegKey::gatherValues(const String& value_name, const _Vector<String>& names, const String& list,
                                     bool sort) {
  _Vector<String> gathered;
  _Vector<String> categories = splitList(list.text(), ",;");
  if (value_name.isEmpty() || names.empty() || categories.empty()) return gathered;
  const String path = categories.front();
  categories.erase(categories.begin());

  for (const String& name : names) {
    RegKey record(&root(kMakerKey), path + "\\" + name);
    if (name.isEmpty() || !record.exists()) continue;
    RegValue own(record, value_name);
    appendAll(gathered, splitList(own.getString(), ","));
    for (std::uint32_t i = 0; i < categories.size(); ++i) {
      RegValue references(record, categories[i]);
      const _Vector<String> referred = splitList(references.getString(), ",");
      // Starts at categories[i] itself, because the nested call takes the front entry as the path
      // of the referred records.
      const _Vector<String> rest(categories.begin() + i, categories.end());
      appendAll(gathered, gatherValues(value_name, referred, joinStrings(rest, ","), false));
    }
  }
  if (sort) {
    // Nested calls pass false, so sorting and dropping repeats happen once, over the whole result.
    // Without sort, a record reached by two routes contributes its values twice.
    sortStrings(gathered.begin(), gathered.end());
    gathered.unique();
  }
  return gathered;
}

}  // namespace BVC
