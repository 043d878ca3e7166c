/*
 * Process entry point; hands the arguments to run and returns its result.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return zorv::run(argc, argv); }
