#include "CliIo.h"
#include "Commands.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    {
        sonalis::cli::FdOutputBuffer buffer(STDOUT_FILENO);
        std::ostream out(&buffer);
        code = sonalis::cli::RunCli(args, std::cin, out, std::cerr);
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF && code == 0) {
        std::cerr << "sonalis-cli: standard output cannot be written: " << std::strerror(errno) << '\n';
        code = 1;
    }
    return code;
}
