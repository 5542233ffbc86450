// Service configurations in the registry: one key per service below
// HKLM\SYSTEM\CurrentControlSet\Services, a key counting as a service when
// it holds a "Type" number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/service_manager.h"

namespace platform::services {

std::string ServiceKeyPath(std::string_view name);

// The configuration of the service, nullopt when there is none.
std::optional<ServiceConfig> ReadServiceConfig(std::string_view name);
// Writes every value of config into the service's key, creating it.
RegResult WriteServiceConfig(std::string_view name, const ServiceConfig& config);
// The service names of the key, in the registry's order.
std::vector<std::string> ServiceNames();

bool MarkedForDelete(std::string_view name);
RegResult MarkForDelete(std::string_view name);
RegResult DeleteServiceKey(std::string_view name);

}  // namespace platform::services
