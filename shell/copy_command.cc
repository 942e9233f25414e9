#include "shell/copy_command.h"

#include <string>

#include "platform/dos_names.h"
#include "shell/file_copy.h"
#include "shell/messages.h"
#include "shell/output.h"

namespace rp::shell {
namespace {

// "TEXT - NAME", or TEXT alone for an empty name.
void report(std::string_view text, std::string_view name) {
  std::string line(text);
  if (!name.empty()) {
    line += " - ";
    line += name;
  }
  writeMessageLine(line);
}

int fail(std::string_view text, std::string_view name = {}) {
  report(text, name);
  return 1;
}

// The message for a name that does not resolve.
std::string_view resolveFailure(const Status& status) {
  switch (status.error) {
    case dos::kPathNotFound:
      return message::kPathNotFound;
    case dos::kInvalidDrive:
      return message::kInvalidDrive;
    case dos::kAccessDenied:
      return message::kAccessDenied;
    default:
      return message::kFileNotFound;
  }
}

}  // namespace

int runCopy(std::string_view source, std::string_view destination) {
  std::string hostSource;
  if (const Status status = resolveDosName(source, &hostSource); !status.ok()) {
    return fail(resolveFailure(status), source);
  }
  std::string hostDestination;
  if (const Status status = resolveDosName(destination, &hostDestination); !status.ok()) {
    return fail(resolveFailure(status), destination);
  }

  switch (copyHostFile(hostSource, hostDestination)) {
    case CopyOutcome::kCopied:
      writeMessageLine(message::kCopied);
      return 0;
    case CopyOutcome::kSourceNotFound:
      return fail(message::kFileNotFound, source);
    case CopyOutcome::kSourceAccessDenied:
      return fail(message::kAccessDenied, source);
    case CopyOutcome::kSourceNotAFile:
      return fail(message::kNotAFile, source);
    case CopyOutcome::kReadError:
      return fail(message::kReadError, source);
    case CopyOutcome::kDestinationNotAFile:
      return fail(message::kNotAFile, destination);
    case CopyOutcome::kDestinationAccessDenied:
      return fail(message::kAccessDenied, destination);
    case CopyOutcome::kWriteError:
      return fail(message::kWriteError, destination);
    case CopyOutcome::kSameFile:
      return fail(message::kSameFile);
    case CopyOutcome::kDiskFull:
      return fail(message::kDiskFull);
  }
  return fail(message::kWriteError, destination);
}

}  // namespace rp::shell
