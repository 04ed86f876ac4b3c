// processor_marker.cpp -- a Windows program for the pause's test to name in
// COMSPEC: it only says that it ran, so that a program that started the
// command processor at its pause shows it in its output.

#include <stdio.h>

int main() {
    fputs("the program named by COMSPEC ran\n", stdout);
    return 0;
}
