// Tests of the exception tree, codes built from system errors, and the
// per-thread record of processor exceptions.
#include <bvc/exceptions.h>
#include <bvc/processor_exception.h>
#include <bvc/string.h>

#include <gtest/gtest.h>

#include <thread>

namespace BVC {
namespace {

// Checks how the library's errors travel: what a thrown exception carries, which catch clause
// takes it, and how error codes are put together. The codes come from a constant merged with a
// system error, or from the processor exception that storeExceptionPointers recorded last on the
// calling thread. exceptionCode reads that record, so a store has to come first on the same
// thread.
void throwWithRuntimeMessage(int port) {
  const String message = formatString("cannot open COM%d", port);
  throw XError(message.text(), 0x101E0000);  // the String dies before anyone catches
}

TEST(BvcExceptions, CaughtErrorKeepsCodeAndMessage) {
  try {
    throwWithRuntimeMessage(3);
    FAIL() << "nothing thrown";
  } catch (const XError& error) {
    EXPECT_EQ(error.code(), 0x101E0000u);
    EXPECT_STREQ(error.message(), "cannot open COM3");
  }
}

// XFile is caught as an XError, but XOutOfRange passes the XError clause and reaches the outer
// XException one. The flag proves that the outer clause really ran.
TEST(BvcExceptions, ClassTreeDecidesWhoCatches) {
  try {
    throw XFile("cannot get empty directory", 0x101E0000);
  } catch (const XError& error) {
    EXPECT_EQ(error.code(), 0x101E0000u);
  }
  bool caught_as_exception = false;
  try {
    try {
      throw XOutOfRange("Bad ProfileSection::operator []");
    } catch (const XError&) {
      FAIL() << "an XOutOfRange is no XError";
    }
  } catch (const XException& exception) {
    caught_as_exception = true;
    EXPECT_STREQ(exception.message(), "Bad ProfileSection::operator []");
  }
  EXPECT_TRUE(caught_as_exception);
  EXPECT_STREQ(XRegistry(nullptr, 1).message(), "");
}

// The top bits of the system error are kept and its middle bits dropped: 0xC001F345 adds
// 0xC0000000 and F345 to 0x17020000. With a step in the constant only 345 is added, so the step
// digit survives. Error 0 leaves the constant as it is.
TEST(BvcExceptions, CodesFromSystemErrors) {
  const struct {
    ErrorCode constant;
    std::uint32_t system_error;
    ErrorCode code;
  } cases[] = {
      {0x17020000, 0xC001F345, 0xD702F345},  // no step: low 16 bits and severity
      {0x17022000, 0xC001F345, 0xD7022345},  // step 2 in bits 12-15: low 12 bits only
      {0x10071000, 5, 0x10071005},
      {0x101D0000, 0, 0x101D0000},
  };
  for (const auto& c : cases) EXPECT_EQ(codeWithSystemError(c.constant, c.system_error), c.code);
}

// Stores a fault and reads its code back on the same thread. The record dies on return, yet a
// later exceptionCode still gives the code, so the store must keep more than the pointer.
ErrorCode codeAfterFault(std::uint32_t fault) {
  ExceptionRecord record{fault, 0, nullptr};
  const ExceptionPointers pointers{&record, nullptr};
  EXPECT_EQ(storeExceptionPointers(&pointers), 1);
  return exceptionCode();
}

TEST(BvcExceptions, ProcessorExceptionsBecomeInternalErrors) {
  EXPECT_EQ(codeAfterFault(kExceptionIntegerDivideByZero), 0xD0080094u);
  EXPECT_EQ(codeAfterFault(kExceptionAccessViolation), 0xD0080005u);
  EXPECT_EQ(storeExceptionPointers(nullptr), 1);
  EXPECT_EQ(exceptionCode(), 0xD0080005u);  // a null filter argument keeps the last record
}

TEST(BvcExceptions, EachThreadReadsItsOwnFault) {
  ErrorCode seen[2] = {};
  std::thread first([&] {
    ExceptionRecord record{kExceptionAccessViolation, 0, nullptr};
    const ExceptionPointers pointers{&record, nullptr};
    storeExceptionPointers(&pointers);
    std::thread second([&] { seen[1] = codeAfterFault(kExceptionIntegerDivideByZero); });
    // The second thread's store has to finish before the first reads; with one record for all
    // threads, seen[0] would then be 0xD0080094.
    second.join();
    seen[0] = exceptionCode();
  });
  first.join();
  EXPECT_EQ(seen[0], 0xD0080005u);
  EXPECT_EQ(seen[1], 0xD0080094u);
}

}  // namespace
}  // namespace BVC
