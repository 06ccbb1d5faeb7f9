// A stand-in outside program for the command-shell tests, built under the
// name PKZIP. It appends its argument words and its standard input to
// RECORDER.LOG in its working directory, then says how many words it got on
// standard output. Words of its own: --out=FILE prints FILE instead,
// --err=FILE prints FILE on standard error, --exit=N ends with status N,
// --crash ends by a segmentation fault, --no-input leaves standard input unread,
// --session prints "own session" when it leads a session of its own.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string contentOf(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

std::string fileContent(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return contentOf(in);
}

}  // namespace

int main(int argc, char** argv) {
  bool readInput = true;
  for (int i = 1; i < argc; ++i) readInput = readInput && std::string(argv[i]) != "--no-input";
  {
    std::ofstream log("RECORDER.LOG", std::ios::app | std::ios::binary);
    log << "run\n";
    for (int i = 1; i < argc; ++i) log << "arg:" << argv[i] << "\n";
    if (readInput) log << "stdin:" << contentOf(std::cin) << "\n";
  }
  int status = 0;
  bool printed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--out=", 0) == 0) {
      std::cout << fileContent(word.substr(6)) << std::flush;
      printed = true;
    } else if (word.rfind("--err=", 0) == 0) {
      std::cerr << fileContent(word.substr(6)) << std::flush;
    } else if (word.rfind("--exit=", 0) == 0) {
      status = std::atoi(word.c_str() + 7);
    } else if (word == "--session") {
      std::cout << (getsid(0) == getpid() ? "own session\n" : "shared session\n");
      printed = true;
    } else if (word == "--crash") {
      std::signal(SIGSEGV, SIG_DFL);
      std::raise(SIGSEGV);
    }
  }
  if (!printed) std::cout << "recorded " << argc - 1 << " words\n";
  return status;
}
