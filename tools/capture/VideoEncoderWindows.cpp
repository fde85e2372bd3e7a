// ffmpeg on Windows: started with CreateProcessW, its two inputs each a pipe
// of our own (a named pipe with a name no one can guess, its client end
// opened at once by us and handed to ffmpeg, so no other process can take
// it), fed with overlapped writes so that neither stream waits on the
// other. ffmpeg reads "pipe:3" and "pipe:4" as C library descriptors, which
// a program of any C runtime takes over from the block of inherited
// descriptors that STARTUPINFO's lpReserved2 carries.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "tools/output/StopSignals.h"
#include "tools/capture/VideoEncoder.h"
#include "platform/os/QuoteArgument.h"
#include "platform/os/SystemError.h"
#include "platform/os/WideText.h"

namespace {
constexpr DWORD kPipeBuffer = 1 << 20;
// How often a wait on ffmpeg looks for a stop request.
constexpr DWORD kWatchMilliseconds = 50;

// Our end of one pipe: the write under way, if any, and the bytes it was
// asked to send, which stay in the ring until it completes.
struct TPipeEnd {
  HANDLE Pipe = INVALID_HANDLE_VALUE;
  HANDLE Done = nullptr;  // the event of the write under way
  OVERLAPPED Write{};
  bool Pending = false;
};
}  // namespace

struct TVideoEncoder::TProcess {
  HANDLE Child = nullptr;
  TPipeEnd Video, Sound;
  // The pipes are closed before: a write under way must end first.
  ~TProcess() {
    for (HANDLE h : {Video.Done, Sound.Done, Child})
      if (h != nullptr) CloseHandle(h);
  }
};

namespace {
// ffmpeg.exe in the first folder of PATH that has it. Only PATH: not the
// current folder, where any file of that name might lie.
std::wstring FindOnPath(const wchar_t* Program) {
  const wchar_t* path = _wgetenv(L"PATH");
  if (path == nullptr) return {};
  const std::wstring all(path);
  for (std::size_t at = 0; at <= all.size();) {
    const std::size_t end = std::min(all.find(L';', at), all.size());
    std::wstring dir = all.substr(at, end - at);
    at = end + 1;
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (dir.empty()) continue;
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    const std::wstring file = dir + Program;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return file;
  }
  return {};
}

// A pipe ffmpeg reads from: our end for overlapped writes, and the other
// end, open already and inheritable, for ffmpeg.
bool MakePipe(TPipeEnd& Ours, HANDLE& Theirs) {
  static LONG made = 0;
  wchar_t name[128];
  std::swprintf(name, 128, L"\\\\.\\pipe\\orb-capture-%lu-%ld-%08x", GetCurrentProcessId(),
                InterlockedIncrement(&made), static_cast<unsigned>(GetTickCount64() * 2654435761u));
  Ours.Pipe = CreateNamedPipeW(
      name, PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, 0, 0, nullptr);
  if (Ours.Pipe == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Theirs = CreateFileW(name, GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  if (Theirs == INVALID_HANDLE_VALUE) return false;
  Ours.Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return Ours.Done != nullptr;
}

HANDLE InheritableCopy(HANDLE Handle) {
  HANDLE copy = nullptr;
  if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), Handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// The C runtime's flags for an inherited descriptor: open, and a pipe or a
// device where it is one (binary, since text mode is not flagged).
unsigned char CrtFlags(HANDLE Handle) {
  constexpr unsigned char kOpen = 0x01, kPipe = 0x08, kDevice = 0x40;
  switch (GetFileType(Handle)) {
    case FILE_TYPE_PIPE: return kOpen | kPipe;
    case FILE_TYPE_CHAR: return kOpen | kDevice;
    default: return kOpen;
  }
}

// The block of inherited descriptors: their count, a flag byte for each,
// then a handle for each, packed.
std::vector<BYTE> InheritedDescriptors(const std::array<HANDLE, 5>& Handles) {
  const int count = static_cast<int>(Handles.size());
  std::vector<BYTE> block(sizeof(int) + Handles.size() * (1 + sizeof(HANDLE)));
  std::memcpy(block.data(), &count, sizeof count);
  for (std::size_t k = 0; k < Handles.size(); ++k) {
    block[sizeof(int) + k] = CrtFlags(Handles[k]);
    std::memcpy(block.data() + sizeof(int) + Handles.size() + k * sizeof(HANDLE), &Handles[k],
                sizeof(HANDLE));
  }
  return block;
}

// The attribute that names the handles a child inherits; none where the
// system cannot make it.
class TInheritList {
 public:
  explicit TInheritList(const std::array<HANDLE, 5>& Handles) {
    for (HANDLE h : Handles)
      if (h != nullptr && h != INVALID_HANDLE_VALUE) handles_[count_++] = h;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    memory_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                   count_ * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~TInheritList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  TInheritList(const TInheritList&) = delete;
  TInheritList& operator=(const TInheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

 private:
  HANDLE handles_[5] = {};
  std::size_t count_ = 0;
  std::vector<BYTE> memory_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

void CloseAll(std::initializer_list<HANDLE> Handles) {
  for (HANDLE h : Handles)
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
}
}  // namespace

TVideoEncoder::TVideoEncoder() = default;
TVideoEncoder::~TVideoEncoder() { Abandon(); }

std::string TVideoEncoder::FileArgument(const TOutputFile& Out) {
  return "file:" + Out.TempPath();  // UTF-8, as ffmpeg takes its arguments
}

bool TVideoEncoder::Launch(TOutputFile& Out, std::vector<std::string>& Args, std::string& Error) {
  process_ = std::make_unique<TProcess>();
  const std::wstring program = FindOnPath(L"ffmpeg.exe");
  if (program.empty()) {
    Error = "cannot run ffmpeg: it is not installed (not found on PATH)";
    Abandon();
    return false;
  }
  HANDLE videoIn = nullptr, soundIn = nullptr;
  if (!MakePipe(process_->Video, videoIn) || !MakePipe(process_->Sound, soundIn)) {
    Error = std::string("cannot make pipes for ffmpeg: ") +
            std::strerror(ErrnoOfSystemError(GetLastError()));
    CloseAll({videoIn, soundIn});
    Abandon();
    return false;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE nothingIn = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE output =
      Out.IsStream() ? InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(Out.Fd())))
                     : CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  // ffmpeg's own errors reach the user, as ours do.
  const HANDLE errors = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
  const std::array<HANDLE, 5> handles = {nothingIn, output, errors, videoIn, soundIn};
  std::vector<BYTE> descriptors = InheritedDescriptors(handles);

  std::wstring line;
  for (const std::string& a : Args) AppendQuotedArgument(line, Widen(a, kUtf8CodePage));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothingIn;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  startup.cbReserved2 = static_cast<WORD>(descriptors.size());
  startup.lpReserved2 = descriptors.data();
  STARTUPINFOEXW extended{};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  // Only these handles are inherited: nothing else of ours, or of whoever
  // started us, stays open in ffmpeg.
  TInheritList only(handles);
  extended.lpAttributeList = only.List();
  PROCESS_INFORMATION child{};
  // A process group of its own: a Ctrl+C at the console reaches only us,
  // and we end ffmpeg in order.
  const BOOL started = CreateProcessW(
      program.c_str(), line.data(), nullptr, nullptr, TRUE,
      CREATE_NEW_PROCESS_GROUP | (only.List() != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0),
      nullptr, nullptr, &extended.StartupInfo, &child);
  const DWORD why = GetLastError();
  CloseAll({nothingIn, output, errors, videoIn, soundIn});
  if (!started) {
    Error = std::string("cannot run ffmpeg: ") + std::strerror(ErrnoOfSystemError(why));
    Abandon();
    return false;
  }
  CloseHandle(child.hThread);
  process_->Child = child.hProcess;
  return true;
}

namespace {
// Takes in the write under way if it has completed: false when the pipe has
// broken (ffmpeg has gone).
bool Collect(TPipeEnd& End, TPipeRing& Ring) {
  if (!End.Pending) return true;
  DWORD sent = 0;
  if (!GetOverlappedResult(End.Pipe, &End.Write, &sent, FALSE)) {
    if (GetLastError() == ERROR_IO_INCOMPLETE) return true;
    End.Pending = false;
    return false;
  }
  End.Pending = false;
  Ring.Sent(sent);
  return true;
}

// Starts a write of what the ring holds, unless one is under way.
bool Send(TPipeEnd& End, TPipeRing& Ring) {
  if (End.Pipe == INVALID_HANDLE_VALUE || End.Pending || Ring.Size() == 0) return true;
  std::size_t length = 0;
  const std::uint8_t* from = Ring.Tail(length);
  End.Write = OVERLAPPED{};
  End.Write.hEvent = End.Done;
  ResetEvent(End.Done);
  const DWORD ask = length < kPipeBuffer ? static_cast<DWORD>(length) : kPipeBuffer;
  if (!WriteFile(End.Pipe, from, ask, nullptr, &End.Write) && GetLastError() != ERROR_IO_PENDING)
    return false;
  End.Pending = true;  // done or not, the result is collected
  return Collect(End, Ring);
}

void ClosePipe(TPipeEnd& End) {
  if (End.Pending) {
    CancelIoEx(End.Pipe, &End.Write);
    DWORD sent = 0;
    GetOverlappedResult(End.Pipe, &End.Write, &sent, TRUE);  // the ring may go only then
    End.Pending = false;
  }
  if (End.Pipe != INVALID_HANDLE_VALUE) CloseHandle(End.Pipe);
  End.Pipe = INVALID_HANDLE_VALUE;
}
}  // namespace

bool TVideoEncoder::Pump(std::size_t VideoKeep, std::size_t SoundKeep, bool Ending) {
  struct TStream {
    TPipeEnd& End;
    TPipeRing& Ring;
    std::size_t Keep;
  };
  TStream streams[] = {{process_->Video, video_, VideoKeep}, {process_->Sound, sound_, SoundKeep}};
  while (!broken_) {
    bool wait = false;
    HANDLE pending[2];
    DWORD n = 0;
    for (TStream& s : streams) {
      if (!Collect(s.End, s.Ring) || !Send(s.End, s.Ring)) {
        broken_ = true;
        break;
      }
      // At the end each stream is closed once sent, so ffmpeg sees the end
      // of the sound while it may still be taking pictures, and the other way.
      if (Ending && !s.End.Pending && s.Ring.Size() == 0) ClosePipe(s.End);
      if (s.End.Pipe == INVALID_HANDLE_VALUE) continue;
      wait = wait || s.Ring.Size() > s.Keep;
      if (s.End.Pending) pending[n++] = s.End.Done;
    }
    // While one stream is over its limit the other is still fed; when none
    // is, the writes started go on by themselves.
    if (broken_ || !wait) break;
    if (n > 0) WaitForMultipleObjects(n, pending, FALSE, kWatchMilliseconds);
    if (StopSignal() != 0) broken_ = true;
  }
  return !broken_;
}

void TVideoEncoder::ClosePipes() {
  if (process_ != nullptr) {
    ClosePipe(process_->Video);
    ClosePipe(process_->Sound);
  }
  video_.Clear();
  sound_.Clear();
}

bool TVideoEncoder::Finish(std::string& Error) {
  if (process_ == nullptr) return true;
  const bool fed = Pump(0, 0, true);
  ClosePipes();  // end of both streams
  while (WaitForSingleObject(process_->Child, kWatchMilliseconds) == WAIT_TIMEOUT) {
    if (StopSignal() != 0) {
      Error = "stopped while ffmpeg finished \"" + path_ + "\"";
      return false;  // Abandon ends it
    }
  }
  DWORD code = 1;
  GetExitCodeProcess(process_->Child, &code);
  process_.reset();
  if (!fed || code != 0) {
    Error = "ffmpeg could not make \"" + path_ + "\" (exit code " + std::to_string(code) + ")";
    return false;
  }
  CountBytes();
  return true;
}

std::int64_t TVideoEncoder::FileSize(int Fd) {
  struct _stati64 st {};
  return Fd >= 0 && _fstati64(Fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG ? st.st_size
                                                                                    : -1;
}

void TVideoEncoder::Abandon() {
  ClosePipes();
  if (process_ != nullptr && process_->Child != nullptr) {
    TerminateProcess(process_->Child, 1);
    WaitForSingleObject(process_->Child, INFINITE);
  }
  process_.reset();
}
