/*
 * Keeps files, screen cells, keys, printed text and program runs in plain containers, so that a
 * test can arrange the machine's state and check it afterwards. File names pass through resolve()
 * to an upper-case key for files_ and directories_; open() and create() then hand out a handle
 * whose entry in handles_ carries that key, the access and the position. The six calls from open
 * to close first go through faultFor(), which logs them and may impose a failure. Keys wait in
 * typed, go through press() to the armed handler, and reach buffer when the handler passes them
 * on.
 */
#include "platform/fake_machine.h"

#include <algorithm>
#include <stdexcept>

namespace rp {
namespace {

// Changes a-z alone, whatever the locale, so other bytes in a name compare exactly.
std::string upper(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\WORK\A.TXT" gives "C:\WORK" and "C:\WORK" gives "C:". "C:" itself gives an empty string,
// which is in no set of directories.
std::string parentOf(const std::string& key) {
  size_t slash = key.find_last_of('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

// ---- FakeFiles ------------------------------------------------------------

FakeFiles::FakeFiles() {
  // The root is stored without a trailing backslash, because parentOf("C:\WORK") yields "C:". A
  // root written "C:\" would not be found.
  directories_.insert("C:");
  addDirectory("C:\\WORK");
}

// Replaces the data but keeps the flags of a file already there. The directory is not added:
// without addDirectory(), open() answers kPathNotFound for a file in an unknown one.
void FakeFiles::addFile(const std::string& path, std::string data) {
  files_[upper(path)].data = std::move(data);
}

void FakeFiles::addDirectory(const std::string& path) {
  std::string key = upper(path);
  // Adds the missing ancestors too: "C:\A\B" enters "C:\A\B" and "C:\A", then stops at the root,
  // which the constructor entered.
  while (!key.empty() && key != "C:") {
    directories_.insert(key);
    key = parentOf(key);
  }
}

// The pointer leads into a std::map, so adding further files leaves it valid.
FakeFiles::File* FakeFiles::file(const std::string& path) {
  auto it = files_.find(upper(path));
  return it == files_.end() ? nullptr : &it->second;
}

std::string FakeFiles::contents(const std::string& path) {
  File* f = file(path);
  if (f == nullptr) throw std::logic_error("no file " + path);
  return f->data;
}

int FakeFiles::count(Op op) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [op](const Call& c) { return c.op == op; }));
}

bool FakeFiles::parentExists(const std::string& key) const {
  return directories_.count(parentOf(key)) != 0;
}

// With WORK current, "..\a.txt" starts as "C:\WORK", drops to "C:" and ends as "C:\A.TXT". The key
// is written on success alone; whether the last component exists is left to the caller.
Status FakeFiles::resolve(std::string_view name, std::string* key) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return Status::dosError(dos::kFileNotFound);
  }
  std::string path = "C:";
  if (name.size() >= 2 && name[1] == ':') {
    path = upper(name.substr(0, 2));
    name.remove_prefix(2);
  }
  if ((name.empty() || !isSeparator(name.front())) && !workDirectory.empty()) {
    path += "\\" + upper(workDirectory);
  }
  size_t start = 0;
  while (start < name.size()) {
    size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    // A trailing separator means the component before it is not the last, so it must be a
    // directory: "SUB\" passes when SUB is one, while "DATA.TXT\" gives kPathNotFound.
    const bool last = end == name.size();
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // The two characters are the drive and its colon, so ".." at the root stays there.
      if (path.size() > 2) path = parentOf(path);
      continue;
    }
    path += "\\" + upper(component);
    // The last component goes unchecked so that create() can name a file that does not exist yet.
    if (!last && directories_.count(path) == 0) return Status::dosError(dos::kPathNotFound);
  }
  *key = std::move(path);
  return Status::success();
}

std::optional<FakeFiles::Fault> FakeFiles::faultFor(Op op, Handle handle, size_t size,
                                                    std::string_view path) {
  // Logged before counting, so the current call is included and nth = 1 hits the first one. Calls
  // that go on to fail count as well.
  calls.push_back(Call{op, handle, size, std::string(path)});
  // Counting the calls so far walks the whole log: only when a fault waits.
  if (faults.empty()) return std::nullopt;
  int nth = count(op);
  for (const Fault& f : faults) {
    if (f.op == op && f.nth == nth) return f;
  }
  return std::nullopt;
}

Status FakeFiles::open(std::string_view path, Access access, Handle* handle) {
  std::string key = upper(path);
  // The fault comes before the name is resolved, so the log holds the name as the program gave it,
  // in upper case, and an injected error wins over a bad name.
  if (auto f = faultFor(Op::kOpen, -1, 0, key)) return f->status;
  if (Status status = resolve(path, &key); !status.ok()) return status;
  if (!parentExists(key)) return Status::dosError(dos::kPathNotFound);
  if (directories_.count(key)) return Status::dosError(dos::kAccessDenied);
  auto it = files_.find(key);
  if (it == files_.end()) return Status::dosError(dos::kFileNotFound);
  if (it->second.heldByOther) return Status::dosError(dos::kSharingViolation);
  if (access == Access::kWrite && it->second.readOnly) {
    return Status::dosError(dos::kAccessDenied);
  }
  // Tested last, so a wrong name or a refused access is reported even when no handle is left.
  if (openHandles() >= maxHandles) return Status::dosError(dos::kTooManyOpenFiles);
  *handle = nextHandle_++;
  handles_[*handle] = OpenHandle{key, access == Access::kRead, access == Access::kWrite, 0};
  return Status::success();
}

Status FakeFiles::create(std::string_view path, Handle* handle) {
  std::string key = upper(path);
  if (auto f = faultFor(Op::kCreate, -1, 0, key)) return f->status;
  if (Status status = resolve(path, &key); !status.ok()) return status;
  if (!parentExists(key)) return Status::dosError(dos::kPathNotFound);
  if (directories_.count(key)) return Status::dosError(dos::kAccessDenied);
  auto it = files_.find(key);
  if (it != files_.end() && it->second.readOnly) return Status::dosError(dos::kAccessDenied);
  if (it != files_.end() && it->second.heldByOther) {
    return Status::dosError(dos::kSharingViolation);
  }
  // Must come before the clear below: a create refused for want of a handle leaves the old
  // contents alone.
  if (openHandles() >= maxHandles) return Status::dosError(dos::kTooManyOpenFiles);
  // Enters a new file or empties the old one, whose flags stay.
  files_[key].data.clear();
  *handle = nextHandle_++;
  handles_[*handle] = OpenHandle{key, true, true, 0};
  return Status::success();
}

Status FakeFiles::read(Handle handle, char* buffer, size_t n, size_t* got) {
  *got = 0;
  if (auto f = faultFor(Op::kRead, handle, n, "")) return f->status;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return Status::dosError(dos::kInvalidHandle);
  if (!it->second.reads) return Status::dosError(dos::kAccessDenied);
  const std::string& data = files_[it->second.path].data;
  // Another handle may have cut the file since. With position 5 in a file now 3 bytes long, the
  // position becomes 3 and the read gives 0 bytes, which means end of file.
  size_t position = std::min(it->second.position, data.size());
  size_t count = std::min(n, data.size() - position);
  std::copy_n(data.data() + position, count, buffer);
  it->second.position = position + count;
  *got = count;
  return Status::success();
}

Status FakeFiles::write(Handle handle, const char* bytes, size_t n, size_t* written) {
  *written = 0;
  std::optional<Fault> fault = faultFor(Op::kWrite, handle, n, "");
  // A fault with a success status is no error but a short write, so it goes on and takes effect
  // where count is set.
  if (fault && !fault->status.ok()) return fault->status;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return Status::dosError(dos::kInvalidHandle);
  if (!it->second.writes) return Status::dosError(dos::kAccessDenied);
  std::string& data = files_[it->second.path].data;
  size_t& position = it->second.position;
  // A write of no bytes cuts the file at the position; min() keeps it from lengthening a file that
  // already ends earlier.
  if (n == 0) {
    data.resize(std::min(position, data.size()));
    return Status::success();
  }
  // A full disk is a success with fewer bytes: 8 asked with room for 3 writes 3, so the caller has
  // to compare written with n.
  size_t count = std::min(n, diskFree);
  // The fault's count replaces the disk's limit: 10 asked with shortBy 4 gives 6, and a shortBy of
  // 10 or more gives 0.
  if (fault) count = n > fault->shortBy ? n - fault->shortBy : 0;
  if (data.size() < position) data.resize(position);
  // Overwrites what is there and appends the rest. At position 4 of a 6-byte file, 5 bytes replace
  // 2 and the file grows to 9.
  data.replace(position, std::min(count, data.size() - position), bytes, count);
  position += count;
  // A short-write fault may have written more than diskFree, and a plain subtraction would then
  // wrap round to a huge value.
  diskFree -= std::min(diskFree, count);
  *written = count;
  return Status::success();
}

Status FakeFiles::seekEnd(Handle handle) {
  if (auto f = faultFor(Op::kSeekEnd, handle, 0, "")) return f->status;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return Status::dosError(dos::kInvalidHandle);
  it->second.position = files_[it->second.path].data.size();
  return Status::success();
}

Status FakeFiles::close(Handle handle) {
  std::optional<Fault> fault = faultFor(Op::kClose, handle, 0, "");
  auto it = handles_.find(handle);
  if (it == handles_.end()) return Status::dosError(dos::kInvalidHandle);
  // The handle is gone even when a fault is reported, so closing it again gives kInvalidHandle.
  handles_.erase(it);
  return fault ? fault->status : Status::success();
}

// Neither logged nor subject to faults. The standard handles have no entry in handles_ and are
// answered from the test's settings.
Status FakeFiles::deviceInfo(Handle handle, DeviceInfo* info) {
  if (handle == kStandardInput) {
    *info = standardInput;
  } else if (handle == kStandardOutput) {
    *info = standardOutput;
  } else if (auto it = handles_.find(handle); it != handles_.end()) {
    *info = DeviceInfo{};
    info->characterDevice = files_[it->second.path].characterDevice;
  } else {
    return Status::dosError(dos::kInvalidHandle);
  }
  return Status::success();
}

// ---- FakeDisplay ----------------------------------------------------------

FakeDisplay::FakeDisplay(int columns, int rows, bool present)
    : columns_(columns), rows_(rows), present_(present),
      cells_(static_cast<size_t>(columns * rows)) {}

std::string FakeDisplay::row(int r) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += cell(r, c).byte;
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void FakeDisplay::fill(char byte) {
  for (Cell& c : cells_) c.byte = byte;
}

void FakeDisplay::putCells(int row, int column, std::string_view bytes, uint8_t attribute) {
  // Rows and columns count from 1. On 80 columns, 2 bytes at column 79 fit and 3 throw.
  if (row < 1 || row > rows_ || column < 1 || column + static_cast<int>(bytes.size()) - 1 > columns_) {
    throw std::logic_error("putCells outside the row");
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    cells_[index(row, column + static_cast<int>(i))] = Cell{bytes[i], attribute};
  }
  // Runs once the cells are stored, so the callback sees the new text on the display.
  if (afterPut) afterPut(bytes);
}

void FakeDisplay::scrollUp(int top, int bottom, uint8_t attribute) {
  ++scrolls;
  // Going downwards copies each row before it is overwritten. Attributes move along with the
  // bytes, and the top row's contents are lost.
  for (int r = top; r < bottom; ++r) {
    for (int c = 1; c <= columns_; ++c) cells_[index(r, c)] = cells_[index(r + 1, c)];
  }
  clearRows(bottom, bottom, attribute);
}

void FakeDisplay::clearRows(int top, int bottom, uint8_t attribute) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = 1; c <= columns_; ++c) cells_[index(r, c)] = Cell{' ', attribute};
  }
}

void FakeDisplay::setCursor(int row, int column) {
  cursorRow = row;
  cursorColumn = column;
}

void FakeDisplay::readCursor(int* row, int* column) {
  // As a terminal answers: where its cursor stands, which moves the
  // display's own cursor nowhere.
  const bool moved = cursorAfterRelease[0] != 0;
  *row = moved ? cursorAfterRelease[0] : cursorRow;
  *column = moved ? cursorAfterRelease[1] : cursorColumn;
}

void FakeDisplay::showCursor(CursorShape s) {
  cursorHidden = false;
  shape = s;
}

void FakeDisplay::takeBack(int, int) { released = false; }

// ---- FakeKeyboard ---------------------------------------------------------

void FakeKeyboard::press(const KeyEvent& event) {
  if (handedOver_) return;
  // Before the first arm() no handler exists, and the key goes straight to the buffer. A key
  // without bytes reaches the handler but not the buffer.
  bool passOn = armed ? handler_(context_, event) : true;
  if (passOn && !event.bytes.empty()) buffer.emplace_back(event.bytes);
}

void FakeKeyboard::arm(KeyHandler handler, void* context) {
  handler_ = handler;
  context_ = context;
  armed = true;
  handedOver_ = false;
  ++arms;
}

void FakeKeyboard::disarm() {
  armed = false;
  handedOver_ = true;
  ++disarms;
}

void FakeKeyboard::typeNext() {
  if (typed.empty()) throw std::logic_error("the program waits for a key that never comes");
  KeyEvent event = typed.front();
  // Taken off the queue before it is pressed, so a handler that itself waits gets the following
  // key, not this one again.
  typed.pop_front();
  press(event);
}

void FakeKeyboard::waitForKeyEvent() {
  typeNext();
  // The first key is required and the others are optional: with keysPerWait 3 and two keys typed,
  // both are pressed and nothing throws.
  for (int i = 1; i < keysPerWait && !typed.empty(); ++i) typeNext();
}

// A handler may keep keys for itself, so one call can use up several typed keys before one lands
// in the buffer.
void FakeKeyboard::readKey() {
  while (buffer.empty()) typeNext();
  buffer.pop_front();
  ++keysRead;
}

// ---- FakePrinter, FakeHost ------------------------------------------------

Status FakePrinter::write(std::string_view bytes) {
  if (!failure.ok()) return failure;
  printed.append(bytes);
  return Status::success();
}

Status FakeHost::execute(std::optional<std::string_view> program, std::string_view commandText,
                         int* exitStatus) {
  std::optional<std::string> name;
  // The copy outlives the caller's view, and a missing program stays distinct from an empty name.
  if (program) name.emplace(*program);
  executions.push_back(Execution{std::move(name), std::string(commandText)});
  *exitStatus = 0;
  // The callback's reference points into executions; recording another run inside it may move the
  // elements and leave that reference dangling.
  if (onExecute) return onExecute(executions.back(), exitStatus);
  return Status::success();
}

Status FakeHost::holdCurrentDirectory() {
  if (directoryHeldByOther) return Status::dosError(dos::kSharingViolation);
  if (holdWithoutResources) return Status::dosError(dos::kNotEnoughMemory);
  directoryHeld = true;
  return Status::success();
}

void FakeHost::terminate(int status) {
  ++exits;
  // Control leaves by the exception and does not return to the caller; the count above is already
  // raised when a test catches it.
  throw ProcessExit{status};
}

}  // namespace rp
