// console_input_as_output.cpp -- starts the program named on its command
// line with its standard output a handle on the console's input: a console
// handle, which GetConsoleMode answers for, that no console write can go
// to, so that the program's first write at the console fails. Its standard
// input and error stream are this one's. Exits with the program's exit
// status, or with 2 when it cannot start it.

#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: console_input_as_output PROGRAM\n", stderr);
        return 2;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "console_input_as_output: no console input (error %lu)\n", GetLastError());
        return 2;
    }
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = input;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION program;
    if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &program)) {
        fprintf(stderr, "console_input_as_output: cannot start %s (error %lu)\n", argv[1],
                GetLastError());
        return 2;
    }
    WaitForSingleObject(program.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(program.hProcess, &status);
    return (int)status;
}
