/** @file
 * The library's debug log: one process-wide module configured from the
 * environment, records handed to a list of handlers. */
#ifndef MORVANE_DEBUG_H
#define MORVANE_DEBUG_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "morvane-export.h"
#include "morvane-list.h"

MORVANE_EXTERN_C_BEGIN

typedef enum morvane_debug_level {
    MORVANE_DEBUG_LEVEL_ALL = 0,
    MORVANE_DEBUG_LEVEL_FINEST = 100,
    MORVANE_DEBUG_LEVEL_FINER = 200,
    MORVANE_DEBUG_LEVEL_FINE = 300,
    MORVANE_DEBUG_LEVEL_INFO = 400,
    MORVANE_DEBUG_LEVEL_WARNING = 500,
    MORVANE_DEBUG_LEVEL_SEVERE = 600,
    MORVANE_DEBUG_LEVEL_NONE = 700
} morvane_debug_level;

typedef struct morvane_debug_message {
    morvane_debug_level level;
    char *message;
    time_t time;
    uint32_t thread_id;
    uint32_t process_id;
    const char *function;
    const char *file;
    int32_t line_num;
} morvane_debug_message;

struct morvane_debug_handler;

typedef void (*morvane_debug_handler_open)(struct morvane_debug_handler *handler);
typedef void (*morvane_debug_handler_close)(struct morvane_debug_handler *handler);
typedef void (*morvane_debug_handler_flush)(struct morvane_debug_handler *handler);
typedef void (*morvane_debug_handler_publish)(struct morvane_debug_handler *handler,
                                              morvane_debug_message *message);
typedef char *(*morvane_debug_handler_formatter)(struct morvane_debug_handler *handler,
                                                 morvane_debug_message *message, int *length);
typedef uint8_t (*morvane_debug_handler_filter)(struct morvane_debug_handler *handler,
                                                morvane_debug_message *message);

typedef struct morvane_debug_handler {
    morvane_debug_handler_open open;
    morvane_debug_handler_close close;
    morvane_debug_handler_flush flush;
    morvane_debug_handler_publish publish;
    morvane_debug_handler_formatter formatter;
    morvane_debug_handler_filter filter;
    morvane_debug_level level;
    void *handlerData;
} morvane_debug_handler;

typedef struct morvane_debug_file_handler_data {
    FILE *file;
    uint8_t open;
} morvane_debug_file_handler_data;

typedef struct key_value_pair {
    char *key;
    char *value;
} key_value_pair;

/* The built-in handler: writes every record to the log file. */
MORVANE_API extern morvane_debug_handler morvane_debug_file_handler;

/* Starts the module once per process; the label is kept, not copied. */
MORVANE_API void morvane_debug_init(const char *label);
/* Stops the module. Safe while other threads log: their later records are
 * dropped. */
MORVANE_API void morvane_debug_destroy(void);
MORVANE_API void morvane_debug_report_message(const char *function, const char *file, int line,
                                              morvane_debug_level level, const char *format, ...)
    MORVANE_PRINTF(5, 6);
MORVANE_API void morvane_debug_report_message_va(const char *function, const char *file, int line,
                                                 morvane_debug_level level, const char *format,
                                                 va_list args) MORVANE_PRINTF(5, 0);
/* Cheap test used by the logging macros before any argument is evaluated. */
MORVANE_API int morvane_debug_would_log(morvane_debug_level level);

MORVANE_API void morvane_debug_add_handler(morvane_debug_handler *handler);
MORVANE_API void morvane_debug_remove_handler(morvane_debug_handler *handler);
MORVANE_API morvane_list *morvane_debug_get_handlers(void);

/* A new record whose message holds at most 8190 characters. */
MORVANE_API morvane_debug_message *morvane_debug_create_message(
    const char *function, const char *file, int line, time_t time, uint32_t process_id,
    uint32_t thread_id, morvane_debug_level level, const char *format, va_list args)
    MORVANE_PRINTF(8, 0);
MORVANE_API void morvane_debug_free_message(morvane_debug_message *message);
MORVANE_API const char *morvane_debug_get_level_name(int level);

MORVANE_API void morvane_read_env_debug_path(void);
MORVANE_API void morvane_read_env_debug_level(void);
MORVANE_API void morvane_read_env_debug_file(void);
MORVANE_API void morvane_read_env_trace_file(void);
MORVANE_API void morvane_read_env_handlers(void);
MORVANE_API void morvane_debug_setup(void);
/* Both take a heap text and return a heap text; the one passed in is freed
 * when a token is replaced. */
MORVANE_API char *morvane_debug_file_sub(char *file_name);
MORVANE_API char *replace_token(char *text, const char *token, const char *replacement);

MORVANE_API void morvane_debug_file_handler_open(morvane_debug_handler *handler);
MORVANE_API void morvane_debug_file_handler_close(morvane_debug_handler *handler);
MORVANE_API void morvane_debug_file_handler_flush(morvane_debug_handler *handler);
MORVANE_API void morvane_debug_file_publisher(morvane_debug_handler *handler,
                                              morvane_debug_message *message);
MORVANE_API char *morvane_debug_default_formatter(morvane_debug_handler *handler,
                                                  morvane_debug_message *message, int *length);
MORVANE_API uint8_t morvane_debug_default_filter(morvane_debug_handler *handler,
                                                 morvane_debug_message *message);

MORVANE_API void morvane_debug_print_fingerprint(void);
MORVANE_API uint32_t morvane_debug_get_current_process_id(void);
MORVANE_API uint32_t morvane_debug_get_current_thread_id(void);
/* New text, freed by the caller. */
MORVANE_API char *morvane_debug_get_current_process_name(void);
MORVANE_API const char *morvane_debug_get_native_architecture(void);
MORVANE_API const char *morvane_debug_get_process_architecture(void);
MORVANE_API const char *morvane_debug_get_operating_system(void);
#if !defined(_WIN32)
MORVANE_API int read_key_value_pair_file(const char *path, morvane_list *list);
MORVANE_API void free_keypair_list(morvane_list *list);
/* New texts, freed by the caller; the first is null when there is none. */
MORVANE_API char *linux_get_redhat_distribution(void);
MORVANE_API char *linux_get_distribution(void);
#endif

MORVANE_EXTERN_C_END

#endif
