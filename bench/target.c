/* The packaged program of the benchmark: does nothing, so that a launch
   costs only the exec and the startup of a static program. */
int main(void) { return 0; }
