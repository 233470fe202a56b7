/* A tiny loadable library for the host's library tests. */
int mirvo_fixture_answer(void) {
    return 42;
}
