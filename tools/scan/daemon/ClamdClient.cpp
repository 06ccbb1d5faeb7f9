// clamd's protocol: "z"-prefixed commands ended by NUL, one command per
// connection, replies ended by NUL.
#include "scan/daemon/ClamdClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace qel::scan {
namespace {

// Used for PING, VERSION and SHUTDOWN, which answer at once; it bounds each send and receive on
// their connection.
constexpr int kQuickSeconds = 5;
// A single file may take long: clamd's own MaxScanTime stops it first.
constexpr int kScanSeconds = 600;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a peer that has gone into
// a failed send instead of a SIGPIPE that would end the process. A zero-byte send also counts as
// failure, so the loop cannot spin.
bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Sends one dummy byte carrying the descriptor, the way clamd expects it
// after "zFILDES".
bool sendDescriptor(int socketFd, int fileFd) {
  char dummy = 0;
  iovec io{&dummy, 1};
  // The buffer is aligned for cmsghdr and sized by CMSG_SPACE so that CMSG_FIRSTHDR finds room for
  // one header carrying one int. SCM_RIGHTS makes the kernel give the receiver its own descriptor
  // for the same open file.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fileFd, sizeof(int));
  ssize_t sent;
  do sent = ::sendmsg(socketFd, &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  // Success means the single dummy byte went out, since the descriptor travels only with it.
  return sent == 1;
}

// Reads up to the terminating NUL (or the end of the connection).
std::optional<std::string> readReply(int fd) {
  std::string reply;
  char buffer[512];
  for (;;) {
    // A reply may come in several pieces. Reading stops at the first NUL or when the peer closes
    // (got == 0). An error, including a timeout set by setTimeouts, gives nullopt.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
    if (reply.find('\0') != std::string::npos) break;
  }
  // Bytes after the NUL are dropped and trailing newlines are trimmed, so "PONG\n\0" becomes
  // "PONG". A reply left empty counts as no answer.
  if (const std::size_t end = reply.find('\0'); end != std::string::npos) reply.resize(end);
  while (!reply.empty() && reply.back() == '\n') reply.pop_back();
  if (reply.empty()) return std::nullopt;
  return reply;
}

// Every later send and recv on fd is bounded by these limits, so a stalled daemon yields a failure
// after that many seconds.
void setTimeouts(int fd, int seconds) {
  timeval limit{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

UniqueFd ClamdClient::connect(int timeoutSeconds, std::string& why) const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_.string();
  // sun_path must also hold the terminating NUL, so a path exactly sizeof sun_path bytes long is
  // refused too.
  if (path.size() >= sizeof address.sun_path) {
    why = "socket path too long: " + path;
    return {};
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    why = std::strerror(errno);
    return {};
  }
  // The limits are set before any exchange, so every send and receive on this connection is
  // bounded.
  setTimeouts(fd.get(), timeoutSeconds);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    why = "cannot reach the ClamAV daemon at " + path + ": " + std::strerror(errno);
    return {};
  }
  return fd;
}

// Each call opens a fresh connection, sends the command with its NUL and reads one reply; UniqueFd
// closes the socket on return. The reason from connect is dropped here, so callers see only
// nullopt.
std::optional<std::string> ClamdClient::ask(std::string_view command, int timeoutSeconds) const {
  std::string why;
  UniqueFd fd = connect(timeoutSeconds, why);
  if (!fd || !sendAll(fd.get(), std::string(command) + '\0')) return std::nullopt;
  return readReply(fd.get());
}

// Only an exact "PONG" counts; nullopt compares unequal.
bool ClamdClient::ping() const { return ask("zPING", kQuickSeconds) == "PONG"; }

std::optional<std::string> ClamdClient::version() const { return ask("zVERSION", kQuickSeconds); }

bool ClamdClient::shutdown() const {
  std::string why;
  UniqueFd fd = connect(kQuickSeconds, why);
  // No reply is awaited: success means only that the whole command was written.
  return fd && sendAll(fd.get(), std::string("zSHUTDOWN") + '\0');
}

Verdict ClamdClient::scanFile(const std::filesystem::path& file) const {
  // O_NONBLOCK: a FIFO must not hang the open; only regular files are scanned.
  UniqueFd input(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!input) return {Verdict::Outcome::Failed, std::string("cannot open: ") + std::strerror(errno)};
  struct stat info{};
  // The type is tested on the opened descriptor rather than the path, so the file tested is the
  // one sent. FIFOs, devices and directories are refused before the daemon is contacted.
  if (::fstat(input.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {Verdict::Outcome::Failed, "not a regular file"};
  }
  std::string why;
  // Uses the long limit, since the reply arrives only after the whole file is scanned.
  UniqueFd fd = connect(kScanSeconds, why);
  if (!fd) return {Verdict::Outcome::Failed, why};
  // The command and the descriptor go out as two writes on the same stream, command first.
  if (!sendAll(fd.get(), std::string("zFILDES") + '\0') || !sendDescriptor(fd.get(), input.get())) {
    return {Verdict::Outcome::Failed, "the ClamAV daemon closed the connection"};
  }
  const std::optional<std::string> reply = readReply(fd.get());
  if (!reply) return {Verdict::Outcome::Failed, "no answer from the ClamAV daemon"};
  // "fd[9]: Eicar-Signature FOUND": the part after the first ": ".
  const std::size_t colon = reply->find(": ");
  // For "fd[9]: Eicar-Signature FOUND", ": " sits at index 5, so substr(7) yields "Eicar-Signature
  // FOUND". A reply without ": " is classified whole.
  return verdictFromReply(colon == std::string::npos ? *reply : std::string_view(*reply).substr(colon + 2));
}

}  // namespace qel::scan
