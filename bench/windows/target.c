/* The packaged program of the Windows benchmark's tree: does nothing. */
int main(void) { return 0; }
