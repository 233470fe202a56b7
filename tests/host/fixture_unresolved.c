/* A library that needs a function no one defines: loading it must fail. */
int mirvo_fixture_missing(void);
int mirvo_fixture_uses_missing(void) {
    return mirvo_fixture_missing();
}
