// Opening a file under a file number: the checks in their fixed order, the
// system open (with the create for a new output file) and the new record.
#include "textio/file_opening.h"

#include "platform/platform.h"
#include "system/fatal.h"
#include "system/fatal_code.h"
#include "textio/critical_errors.h"
#include "textio/file_output.h"
#include "textio/text_io.h"

namespace rp {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The error number of a failed open or create. missing is the number for a
// file that does not exist and for every refusal without a number of its
// own: file not found for input, too many files for output.
FatalCode openFailureNumber(const Status& status, FatalCode missing) {
  if (status.critical) return criticalErrorNumber(*status.critical, false);
  switch (status.error) {
    case dos::kPathNotFound:
    case dos::kInvalidDrive:
      return error::kPathNotFound;
    case dos::kSharingViolation:
    case dos::kLockViolation:
      return error::kPermissionDenied;
    case dos::kAccessDenied:
      return error::kPathFileAccessError;
    default:
      return missing;
  }
}

// Opens path for input: read access to an existing file.
Handle openForInput(TextIo& p, const std::string& path) {
  Handle handle = -1;
  Status status = p.machine.files.open(path, Files::Access::kRead, &handle);
  if (!status.ok()) raiseFatal(p, openFailureNumber(status, error::kFileNotFound));
  return handle;
}

// Opens path for output: write access to an existing file; a file that does
// not exist is created, closed and opened again with write access. Nothing
// is cut here.
Handle openForOutput(TextIo& p, const std::string& path) {
  Files& files = p.machine.files;
  Handle handle = -1;
  Status status = files.open(path, Files::Access::kWrite, &handle);
  if (status.ok()) return handle;
  if (status.critical || status.error != dos::kFileNotFound) {
    raiseFatal(p, openFailureNumber(status, error::kTooManyFiles));
  }
  status = files.create(path, &handle);
  if (!status.ok()) raiseFatal(p, openFailureNumber(status, error::kTooManyFiles));
  status = files.close(handle);  // the handle is free even when this fails
  if (!status.ok()) raiseFatal(p, openFailureNumber(status, error::kTooManyFiles));
  status = files.open(path, Files::Access::kWrite, &handle);
  if (!status.ok()) raiseFatal(p, openFailureNumber(status, error::kTooManyFiles));
  return handle;
}

// The end's hook. The process it is called with is the TextIo that set it.
void closeFilesAtTheEnd(Process& p) { closeAllFiles(static_cast<TextIo&>(p)); }

}  // namespace

std::string fullPath(TextIo& p, Text name) {
  Files& files = p.machine.files;
  const std::string current = files.currentDrive();
  std::string path;
  path.reserve(name.size() + current.size() + 68);
  bool givenDrive = name.size() >= 2 && name[1] == ':' &&
                    ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  bool onCurrent = true;
  if (givenDrive) {
    path += upper(name[0]);
    path += ':';
    onCurrent = current.size() == 2 && upper(current[0]) == path[0] && current[1] == ':';
    name.remove_prefix(2);
  } else {
    path += current;
  }
  if (name.empty() || !isSeparator(name[0])) {
    path += '\\';
    // Only the current drive's directory is known; on any other drive a
    // relative name starts from its root.
    if (onCurrent) {
      std::string directory = files.currentDirectory();
      if (!directory.empty()) {
        path += directory;
        path += '\\';
      }
    }
  }
  path += name;
  for (char& c : path) c = upper(c);
  return path;
}

void openFile(TextIo& p, Text mode, int number, Text name) {
  if (mode.empty()) raiseFatal(p, error::kBadFileMode);
  char kind = upper(mode[0]);
  if (kind != 'I' && kind != 'O') raiseFatal(p, error::kBadFileMode);
  if (name.empty()) raiseFatal(p, error::kBadFileNameOrNumber);
  std::string path = fullPath(p, name);
  if (number < 1 || number > 255) raiseFatal(p, error::kBadFileNameOrNumber);
  if (p.files.find(number) != nullptr) raiseFatal(p, error::kFileAlreadyOpen);
  bool output = kind == 'O';
  if (output) {
    for (size_t i = 0; i < p.files.count; ++i) {
      const OpenFile& other = p.files.records[i];
      if (!(other.flags & kCharacterDevice) && other.path == path) {
        raiseFatal(p, error::kFileAlreadyOpen);
      }
    }
  }

  Handle handle = output ? openForOutput(p, path) : openForInput(p, path);
  DeviceInfo info;
  bool device = p.machine.files.deviceInfo(handle, &info).ok() && info.characterDevice;

  OpenFile* file = p.files.add();
  if (file == nullptr) {
    p.machine.files.close(handle);
    raiseFatal(p, error::kOutOfMemory);
  }
  // From the first open on, every end closes the files.
  p.closeFiles = closeFilesAtTheEnd;
  file->number = static_cast<uint8_t>(number);
  file->mode = output ? FileMode::kOutput : FileMode::kInput;
  file->handle = handle;
  file->width = 255;
  file->bufferSize = kFileBufferSize;
  file->flags = kMoreData;
  // A device has no length to cut.
  if (device) file->flags |= kCharacterDevice;
  if (output && !device) file->flags |= kCutPending;
  file->path = std::move(path);
}

}  // namespace rp
