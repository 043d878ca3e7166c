#pragma once

namespace zorv {

/** The program: assembles the shell, runs its event loop and answers the process's exit code. */
int run(int argc, char** argv);

}  // namespace zorv
