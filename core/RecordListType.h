// A record-list type of a configuration table, as the loader finds it by
// name: table N has the type named N + "Json", a JSON shape with a member
// "Value" that holds the records, each with a member "ID". Made from a C++
// type with RecordListType::Of<TJson>("NJson"); TJson needs a `Value`
// collection of records that have an `ID`, and nlohmann from_json support.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace sl {

class RecordListType {
 public:
  // (ID, record) pairs in the order of the "Value" collection.
  using Records = std::vector<std::pair<std::any, std::any>>;

  template <class TJson>
  static RecordListType Of(std::string rName) {
    RecordListType type;
    type.mName = std::move(rName);
    type.mParse = [](const nlohmann::json& rDoc, Records& rOut) {
      // The mapper fills the members by name and throws on a missing or mistyped one.
      TJson list = rDoc.get<TJson>();
      for (auto& record : list.Value) {
        std::any id = record.ID;
        rOut.emplace_back(std::move(id), std::any(std::move(record)));
      }
    };
    return type;
  }

  const std::string& Name() const { return mName; }
  // Parses JSON text into records; false with a reason when the text is not
  // JSON or does not have this type's shape.
  bool Parse(const std::string& rText, Records& rOut, std::string& rError) const;

 private:
  RecordListType() = default;
  std::string mName;
  std::function<void(const nlohmann::json&, Records&)> mParse;
};

}  // namespace sl
