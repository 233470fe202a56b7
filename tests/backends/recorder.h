/* What the test back ends share: a record of their calls, one line each, and the
   answers a test chose for them by operation name. Each back end includes this
   once and exports its own accessors. */
#ifndef MIRVO_TEST_RECORDER_H
#define MIRVO_TEST_RECORDER_H

#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static pthread_mutex_t g_record_lock = PTHREAD_MUTEX_INITIALIZER;
static char* g_record;
static size_t g_record_length;
static size_t g_record_capacity;

/* Appends one line to the record. */
static inline void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
static inline void record(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t length = strlen(line);

    pthread_mutex_lock(&g_record_lock);
    if (g_record_length + length + 2 > g_record_capacity) {
        size_t capacity = g_record_capacity ? g_record_capacity : 4096;
        while (g_record_length + length + 2 > capacity) capacity *= 2;
        char* grown = (char*)realloc(g_record, capacity);
        if (grown == NULL) {
            pthread_mutex_unlock(&g_record_lock);
            return;
        }
        g_record = grown;
        g_record_capacity = capacity;
    }
    memcpy(g_record + g_record_length, line, length);
    g_record_length += length;
    g_record[g_record_length++] = '\n';
    g_record[g_record_length] = '\0';
    pthread_mutex_unlock(&g_record_lock);
}

static inline const char* recorded_calls(void) {
    return g_record != NULL ? g_record : "";
}

static inline void clear_record(void) {
    pthread_mutex_lock(&g_record_lock);
    g_record_length = 0;
    if (g_record != NULL) g_record[0] = '\0';
    pthread_mutex_unlock(&g_record_lock);
}

/* The record goes when the library is unloaded. */
__attribute__((destructor)) static void free_record(void) {
    free(g_record);
    g_record = NULL;
    g_record_length = 0;
    g_record_capacity = 0;
}

typedef struct ChosenAnswer {
    char operation[48];
    int64_t value;
} ChosenAnswer;

static ChosenAnswer g_answers[64];
static int g_answer_count;

/* The answer chosen for an operation, or `otherwise`. */
static inline int64_t answer(const char* operation, int64_t otherwise) {
    for (int i = 0; i < g_answer_count; ++i)
        if (strcmp(g_answers[i].operation, operation) == 0) return g_answers[i].value;
    return otherwise;
}

static inline void choose_answer(const char* operation, int64_t value) {
    int i = 0;
    while (i < g_answer_count && strcmp(g_answers[i].operation, operation) != 0) ++i;
    if (i == g_answer_count) {
        if (g_answer_count == (int)(sizeof g_answers / sizeof g_answers[0])) return;
        ++g_answer_count;
    }
    snprintf(g_answers[i].operation, sizeof g_answers[i].operation, "%s", operation);
    g_answers[i].value = value;
}

#endif
