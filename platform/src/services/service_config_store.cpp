// Service configurations read from and written to the registry.
#include "services/service_config_store.h"

namespace platform::services {
namespace {

// Translates between a ServiceConfig and the values of the service's key in the local machine
// hive. Reading depends on the "Type" number: without it the key is no service, while other values
// that are absent or of the wrong type fall back to defaults. Writing stores numbers as they are
// and removes values whose text or list is empty, so a later read yields the same empty field. A
// deletion mark is one more number in the same key, which is why a marked service can still be
// read until its key is deleted.
constexpr const char* kDeleteFlag = "DeleteFlag";

std::optional<uint32_t> DwordOf(const std::string& key, const char* value) {
  RegValueData data;
  if (GetRegistry().QueryValue(RegHive::LocalMachine, key, value, data) != RegResult::Ok) return std::nullopt;
  // A value of another type, or one that is not four bytes long, also ends up as nullopt here.
  return data.AsDword();
}

// A missing value, a failed query and a value that is not text all give the empty string, so
// callers cannot tell them apart.
std::string TextOf(const std::string& key, const char* value) {
  RegValueData data;
  if (GetRegistry().QueryValue(RegHive::LocalMachine, key, value, data) != RegResult::Ok) return {};
  return data.AsString().value_or("");
}

// Sets a text value, or removes it when the text is empty, as Windows leaves
// empty texts out of a service's key.
RegResult PutText(const std::string& key, const char* value, const std::string& text, bool expandable) {
  Registry& registry = GetRegistry();
  if (text.empty()) {
    const RegResult removed = registry.DeleteValue(RegHive::LocalMachine, key, value);
    // A value that was never there is already in the wanted state, so NotFound counts as success.
    return removed == RegResult::NotFound ? RegResult::Ok : removed;
  }
  return registry.SetValue(RegHive::LocalMachine, key, value,
                           expandable ? RegValueData::ExpandString(text) : RegValueData::String(text));
}

}  // namespace

std::string ServiceKeyPath(std::string_view name) { return std::string(kServicesKey) + "\\" + std::string(name); }

std::optional<ServiceConfig> ReadServiceConfig(std::string_view name) {
  const std::string key = ServiceKeyPath(name);
  const std::optional<uint32_t> type = DwordOf(key, "Type");
  // ServiceNames and the service manager use this nullopt as their test for whether a service
  // exists.
  if (!type) return std::nullopt;
  ServiceConfig config;
  config.type = *type;
  config.start_type = DwordOf(key, "Start").value_or(kServiceDemandStart);
  config.error_control = DwordOf(key, "ErrorControl").value_or(kServiceErrorNormal);
  config.binary_path = TextOf(key, "ImagePath");
  config.load_order_group = TextOf(key, "Group");
  config.display_name = TextOf(key, "DisplayName");
  RegValueData dependencies;
  if (GetRegistry().QueryValue(RegHive::LocalMachine, key, "DependOnService", dependencies) == RegResult::Ok) {
    config.dependencies = dependencies.AsMultiString().value_or(std::vector<std::string>{});
  }
  return config;
}

RegResult WriteServiceConfig(std::string_view name, const ServiceConfig& config) {
  Registry& registry = GetRegistry();
  const std::string key = ServiceKeyPath(name);
  // Writing stops at the first result that is not Ok and hands it to the caller; values written
  // before that point stay in the key.
  for (const auto& [value, number] : {std::pair{"Type", config.type}, std::pair{"Start", config.start_type},
                                      std::pair{"ErrorControl", config.error_control}}) {
    if (const RegResult result = registry.SetValue(RegHive::LocalMachine, key, value, RegValueData::Dword(number));
        result != RegResult::Ok) {
      return result;
    }
  }
  // The path is the one text stored as expandable, since it may hold variables such as
  // %SystemRoot%.
  if (const RegResult result = PutText(key, "ImagePath", config.binary_path, true); result != RegResult::Ok) {
    return result;
  }
  if (const RegResult result = PutText(key, "Group", config.load_order_group, false); result != RegResult::Ok) {
    return result;
  }
  if (const RegResult result = PutText(key, "DisplayName", config.display_name, false); result != RegResult::Ok) {
    return result;
  }
  if (config.dependencies.empty()) {
    const RegResult removed = registry.DeleteValue(RegHive::LocalMachine, key, "DependOnService");
    return removed == RegResult::NotFound ? RegResult::Ok : removed;
  }
  return registry.SetValue(RegHive::LocalMachine, key, "DependOnService", RegValueData::MultiString(config.dependencies));
}

std::vector<std::string> ServiceNames() {
  Registry& registry = GetRegistry();
  std::vector<std::string> names;
  std::string name;
  // The index counts sub-keys, not services: a key without a "Type" number is passed over, yet the
  // index still moves on. The first result other than Ok ends the list.
  for (uint32_t i = 0; registry.EnumSubKey(RegHive::LocalMachine, kServicesKey, i, name) == RegResult::Ok; ++i) {
    if (ReadServiceConfig(name)) names.push_back(name);
  }
  return names;
}

// A missing flag reads as 0, so a service is unmarked unless a nonzero number was stored.
bool MarkedForDelete(std::string_view name) { return DwordOf(ServiceKeyPath(name), kDeleteFlag).value_or(0) != 0; }

RegResult MarkForDelete(std::string_view name) {
  return GetRegistry().SetValue(RegHive::LocalMachine, ServiceKeyPath(name), kDeleteFlag, RegValueData::Dword(1));
}

RegResult DeleteServiceKey(std::string_view name) {
  // The deletion mark is a value of this key and goes away with it.
  return GetRegistry().DeleteKey(RegHive::LocalMachine, ServiceKeyPath(name), true);
}

}  // namespace platform::services
