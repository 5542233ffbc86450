// InstallerImp: the registry primitives, on the class library's registry
// classes. A registry value is written explicitly, so that a refusal becomes
// the result instead of an exception out of its destructor.
#include <velinst/installer_imp.h>
#include <velinst/number_text.h>

#include <bvc/exceptions.h>
#include <bvc/number_parse.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include "platform/registry.h"
#include "platform/windows_errors.h"

namespace velinst {

using BVC::String;

namespace {

ErrorCode registryFailure(std::uint32_t windowsError) {
  return BVC::codeWithSystemError(BVERROR_REGISTRY_FAILURE, windowsError);
}

// Why the store refused to delete a key: it has sub-keys, or it could not be written.
ErrorCode keyDeletionFailure(BVC::RegKey& key) {
  return registryFailure(key.counts().sub_keys != 0 ? platform::kErrorAccessDenied
                                                    : static_cast<std::uint32_t>(platform::RegResult::WriteFailed));
}

}  // namespace

ErrorCode InstallerImp::addRegValue(std::uint32_t root, const String& key, const String& name, const String& text) {
  try {
    BVC::RegKey regKey(&BVC::RegKey::root(root), key);
    BVC::RegValue value(regKey, name);
    if (text.isEmpty() || isNumberText(text.text())) {
      // Read as the unsigned 32 bits of a DWORD, so that 0xFFFFFFFF stays itself.
      value.setDword(BVC::strToUnsigned(text.text(), nullptr, 0));
    } else {
      value.setString(text.text());
    }
    value.write();
    return kErrorSuccess;
  } catch (const BVC::XError& error) {
    return error.code();
  }
}

ErrorCode InstallerImp::addRegMultiString(std::uint32_t root, const String& key, const String& name, const void* data,
                                          std::uint32_t length) {
  try {
    BVC::RegKey regKey(&BVC::RegKey::root(root), key);
    BVC::RegValue value(regKey, name);
    value.setData(BVC::RegValue::kTextList, data, length);
    value.write();
    return kErrorSuccess;
  } catch (const BVC::XError& error) {
    return error.code();
  }
}

ErrorCode InstallerImp::deleteRegEntry(std::uint32_t root, const String& key, const String& name) {
  if (protectedNodes_.count(key) != 0) {
    log("    (Key protected, used by other installation!)\n");
    return BVERROR_DEVICE_ALREADY_USED;
  }
  try {
    BVC::RegKey regKey(&BVC::RegKey::root(root), key);
    if (!name.isEmpty()) {
      BVC::RegValue value(regKey, name);
      const auto result = static_cast<std::uint32_t>(value.remove());
      const bool gone = result == static_cast<std::uint32_t>(platform::RegResult::Ok) ||
                        result == static_cast<std::uint32_t>(platform::RegResult::NotFound);
      return gone ? kErrorSuccess : registryFailure(result);
    }
    if (!regKey.exists() || regKey.remove(false)) return kErrorSuccess;
    return keyDeletionFailure(regKey);
  } catch (const BVC::XError& error) {
    return error.code();
  }
}

ErrorCode InstallerImp::clearRegKey(std::uint32_t root, const String& key, bool recursive) {
  const bool isProtected = protectedNodes_.count(key) != 0;
  if (recursive && isProtected) log("    (Key protected, used by other installation!)\n");
  try {
    BVC::RegKey regKey(&BVC::RegKey::root(root), key);
    if (recursive && !isProtected) {
      if (!regKey.exists() || regKey.remove(true)) return kErrorSuccess;
      return keyDeletionFailure(regKey);
    }
    return regKey.removeEmpty() ? kErrorSuccess : BVERROR_FUNCTION_DENIED;
  } catch (const BVC::XError& error) {
    return error.code();
  }
}

}  // namespace velinst
