#include "rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace shadecast::expand {

namespace {

// A pipe whose ends are closed when it goes; both close on exec, so the child keeps only the
// ends it is given as its standard streams.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    close_read();
    close_write();
  }
  bool open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::string error_text(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Feeds `input` to `to_child` and drains `from_child` and `errors_of_child` until both close.
// The child may stop reading early: the rest of the input is then dropped.
void exchange(std::string_view input, Pipe& to_child, Pipe& from_child, Pipe& errors_of_child,
              std::string& out, std::string& err) {
  if (input.empty()) to_child.close_write();
  if (to_child.write >= 0) fcntl(to_child.write, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  char buffer[65536];
  while (to_child.write >= 0 || from_child.read >= 0 || errors_of_child.read >= 0) {
    pollfd fds[3] = {{to_child.write, POLLOUT, 0},
                     {from_child.read, POLLIN, 0},
                     {errors_of_child.read, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (to_child.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(to_child.write, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        to_child.close_write();
      }
    }
    Pipe* readers[2] = {&from_child, &errors_of_child};
    std::string* sinks[2] = {&out, &err};
    for (int r = 0; r < 2; ++r) {
      if (readers[r]->read < 0 || !(fds[r + 1].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      ssize_t n = ::read(readers[r]->read, buffer, sizeof buffer);
      if (n > 0) {
        sinks[r]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        readers[r]->close_read();
      }
    }
  }
}

}  // namespace

Formatted run_rustfmt(std::string_view source, std::string_view edition) {
  Formatted result;
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) {
    result.status = Formatted::Status::Failed;
    result.diagnostics = error_text("cannot make a pipe", errno);
    return result;
  }

  // A child that stops reading must not kill this process with SIGPIPE: block it here (a write
  // then fails with EPIPE) and give the child the mask and dispositions it would have had.
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigprocmask(SIG_BLOCK, &pipe_signal, &old_mask);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &old_mask);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char program[] = "rustfmt";
  char edition_flag[] = "--edition";
  std::string edition_arg(edition);
  char emit_flag[] = "--emit";
  char emit[] = "stdout";
  char* argv[] = {program, edition_flag, edition_arg.data(), emit_flag, emit, nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  if (spawned != 0) {
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    result.status = spawned == ENOENT ? Formatted::Status::NotFound : Formatted::Status::Failed;
    result.diagnostics = error_text("cannot run rustfmt", spawned);
    return result;
  }
  in.close_read();
  out.close_write();
  err.close_write();
  exchange(source, in, out, err, result.text, result.diagnostics);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Take back a SIGPIPE that a failed write raised, then restore the mask.
  sigpending(&pending);
  if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
    int taken = 0;
    sigwait(&pipe_signal, &taken);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.status = Formatted::Status::Formatted;
    result.diagnostics.clear();
  } else {
    result.status = Formatted::Status::Failed;
    if (result.diagnostics.empty()) {
      result.diagnostics = WIFEXITED(status)
                               ? "rustfmt exited with status " + std::to_string(WEXITSTATUS(status))
                               : "rustfmt was ended by signal " + std::to_string(WTERMSIG(status));
    }
    result.text.clear();
  }
  return result;
}

}  // namespace shadecast::expand
