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

/** Log levels; a record is written when its level is at least the
 * configured one. */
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

/** One log record. */
typedef struct morvane_debug_message {
    morvane_debug_level level;  ///< the record's level
    char *message;              ///< the formatted message; owned by the record
    time_t time;                ///< when the record was made
    uint32_t thread_id;         ///< the thread that made it
    uint32_t process_id;        ///< the process that made it
    const char *function;       ///< the calling function's name; not owned
    const char *file;           ///< the calling source module; not owned
    int32_t line_num;           ///< the calling line
} morvane_debug_message;

struct morvane_debug_handler;

/** Opens a handler's output. */
typedef void (*morvane_debug_handler_open)(struct morvane_debug_handler *handler);
/** Closes a handler's output. */
typedef void (*morvane_debug_handler_close)(struct morvane_debug_handler *handler);
/** Flushes a handler's output. */
typedef void (*morvane_debug_handler_flush)(struct morvane_debug_handler *handler);
/** Writes one record. */
typedef void (*morvane_debug_handler_publish)(struct morvane_debug_handler *handler,
                                              morvane_debug_message *message);
/** Formats one record into a new text. */
typedef char *(*morvane_debug_handler_formatter)(struct morvane_debug_handler *handler,
                                                 morvane_debug_message *message, int *length);
/** Whether a record goes to the handler. */
typedef uint8_t (*morvane_debug_handler_filter)(struct morvane_debug_handler *handler,
                                                morvane_debug_message *message);

/** A log handler: where records go and how they are written. */
typedef struct morvane_debug_handler {
    morvane_debug_handler_open open;            ///< opens the output
    morvane_debug_handler_close close;          ///< closes the output
    morvane_debug_handler_flush flush;          ///< flushes the output
    morvane_debug_handler_publish publish;      ///< writes one record
    morvane_debug_handler_formatter formatter;  ///< formats one record into a new text
    morvane_debug_handler_filter filter;        ///< whether a record goes to the handler
    morvane_debug_level level;                  ///< the handler's threshold
    void *handlerData;                          ///< the handler's own data
} morvane_debug_handler;

/** The handlerData of the file handler. */
typedef struct morvane_debug_file_handler_data {
    FILE *file;    ///< the log file
    uint8_t open;  ///< 1 while the file is open
} morvane_debug_file_handler_data;

/** One KEY=value line of a file read by read_key_value_pair_file. */
typedef struct key_value_pair {
    char *key;    ///< the text before the first "="; owned
    char *value;  ///< the rest of the line, without quotes around it; owned
} key_value_pair;

/** The built-in handler: writes every record to the log file. */
MORVANE_API extern morvane_debug_handler morvane_debug_file_handler;

/** Starts the debug module once per process (morvane_init calls it) and
 * reads its settings from the environment (MORVANE_DEBUG,
 * MORVANE_DEBUG_LEVEL, MORVANE_DEBUG_FILE, MORVANE_DEBUG_LOCATION,
 * MORVANE_DEBUG_HANDLERS, MORVANE_TRACE, MORVANE_TRACE_FILE).
 * @param label the program's label in the log; kept, not copied */
MORVANE_API void morvane_debug_init(const char *label);
/** Stops the module and closes its handlers. Safe while other threads log:
 * their later records are dropped. */
MORVANE_API void morvane_debug_destroy(void);
/** Logs one record: hands it to every handler whose level and filter let it
 * through, on the calling thread; any thread.
 * @param function the calling function's name
 * @param file the calling source module
 * @param line the calling line
 * @param level the record's level
 * @param format printf format of the message, followed by its arguments */
MORVANE_API void morvane_debug_report_message(const char *function, const char *file, int line,
                                              morvane_debug_level level, const char *format, ...)
    MORVANE_PRINTF(5, 6);
/** As morvane_debug_report_message, with a va_list.
 * @param function the calling function's name
 * @param file the calling source module
 * @param line the calling line
 * @param level the record's level
 * @param format printf format of the message
 * @param args its arguments */
MORVANE_API void morvane_debug_report_message_va(const char *function, const char *file, int line,
                                                 morvane_debug_level level, const char *format,
                                                 va_list args) MORVANE_PRINTF(5, 0);
/** Cheap test used by the logging macros before any argument is evaluated.
 * @param level a record's level
 * @return non-zero when a record of that level would be written */
MORVANE_API int morvane_debug_would_log(morvane_debug_level level);

/** Adds a handler to the list; nothing while the module is stopped.
 * @param handler the handler */
MORVANE_API void morvane_debug_add_handler(morvane_debug_handler *handler);
/** Removes a handler from the list.
 * @param handler the handler */
MORVANE_API void morvane_debug_remove_handler(morvane_debug_handler *handler);
/** @return the handler list (null while the module is stopped); do not
 * change or free it. */
MORVANE_API morvane_list *morvane_debug_get_handlers(void);

/** Makes a record.
 * @param function the calling function's name
 * @param file the calling source module
 * @param line the calling line
 * @param time when the record was made
 * @param process_id the process
 * @param thread_id the thread
 * @param level the record's level
 * @param format printf format of the message
 * @param args its arguments
 * @return a new record whose message holds at most 8190 characters (free it
 * with morvane_debug_free_message), or null */
MORVANE_API morvane_debug_message *morvane_debug_create_message(
    const char *function, const char *file, int line, time_t time, uint32_t process_id,
    uint32_t thread_id, morvane_debug_level level, const char *format, va_list args)
    MORVANE_PRINTF(8, 0);
/** Frees a record and its message.
 * @param message the record, or null */
MORVANE_API void morvane_debug_free_message(morvane_debug_message *message);
/** @param level a level
 * @return its name (for example "INFO") as static text */
MORVANE_API const char *morvane_debug_get_level_name(int level);

/** Reads the log folder (MORVANE_DEBUG_LOCATION) unless it is set already. */
MORVANE_API void morvane_read_env_debug_path(void);
/** Reads the log level (MORVANE_DEBUG_LEVEL, a level name); ALL when unset
 * or unknown. */
MORVANE_API void morvane_read_env_debug_level(void);
/** Reads the log file name (MORVANE_DEBUG_FILE) and replaces its tokens. */
MORVANE_API void morvane_read_env_debug_file(void);
/** Reads the trace file name (MORVANE_TRACE_FILE) and replaces its tokens. */
MORVANE_API void morvane_read_env_trace_file(void);
/** Adds the file handler when MORVANE_DEBUG_HANDLERS is unset, empty or
 * names "file". */
MORVANE_API void morvane_read_env_handlers(void);
/** Reads every setting from the environment (MORVANE_DEBUG switches logging
 * on, MORVANE_TRACE tracing). */
MORVANE_API void morvane_debug_setup(void);
/** Replaces the tokens of a log or trace file name.
 * @param file_name a heap text; freed when a token is replaced
 * @return a heap text, freed by the caller */
MORVANE_API char *morvane_debug_file_sub(char *file_name);
/** Replaces the first occurrence of a token; a text without it is
 * returned as it is.
 * @param text a heap text; freed when the token is replaced
 * @param token the token
 * @param replacement its replacement
 * @return a heap text, freed by the caller */
MORVANE_API char *replace_token(char *text, const char *token, const char *replacement);

/** Opens the log file of the file handler.
 * @param handler the handler */
MORVANE_API void morvane_debug_file_handler_open(morvane_debug_handler *handler);
/** Closes the log file of the file handler.
 * @param handler the handler */
MORVANE_API void morvane_debug_file_handler_close(morvane_debug_handler *handler);
/** Flushes the log file of the file handler.
 * @param handler the handler */
MORVANE_API void morvane_debug_file_handler_flush(morvane_debug_handler *handler);
/** Formats a record and appends it to the log file in one write, so records
 * of different threads never interleave.
 * @param handler the handler
 * @param message the record */
MORVANE_API void morvane_debug_file_publisher(morvane_debug_handler *handler,
                                              morvane_debug_message *message);
/** Formats a record as one log line.
 * @param handler the handler
 * @param message the record
 * @param length receives the text's length
 * @return a new text, freed by the caller */
MORVANE_API char *morvane_debug_default_formatter(morvane_debug_handler *handler,
                                                  morvane_debug_message *message, int *length);
/** Lets a record through when its level is at least the handler's.
 * @param handler the handler
 * @param message the record
 * @return 1 to write the record, 0 to drop it */
MORVANE_API uint8_t morvane_debug_default_filter(morvane_debug_handler *handler,
                                                 morvane_debug_message *message);

/** Logs the process's fingerprint: program, architectures and operating
 * system. */
MORVANE_API void morvane_debug_print_fingerprint(void);
/** @return the id of the calling process. */
MORVANE_API uint32_t morvane_debug_get_current_process_id(void);
/** @return the id of the calling thread. */
MORVANE_API uint32_t morvane_debug_get_current_thread_id(void);
/** @return the program's path as new text, freed by the caller. */
MORVANE_API char *morvane_debug_get_current_process_name(void);
/** @return the machine's architecture as static text. */
MORVANE_API const char *morvane_debug_get_native_architecture(void);
/** @return the process's architecture as static text. */
MORVANE_API const char *morvane_debug_get_process_architecture(void);
/** @return the operating system's name as static text. */
MORVANE_API const char *morvane_debug_get_operating_system(void);
#if !defined(_WIN32)
/** Reads a file of KEY=value lines.
 * @param path the file
 * @param list receives new key_value_pair records
 * @return 1 when the file was read, 0 otherwise */
MORVANE_API int read_key_value_pair_file(const char *path, morvane_list *list);
/** Frees the records of read_key_value_pair_file and the list.
 * @param list the list */
MORVANE_API void free_keypair_list(morvane_list *list);
/** @return the Red Hat release text as new text (freed by the caller), or
 * null when there is none. */
MORVANE_API char *linux_get_redhat_distribution(void);
/** @return the distribution's name as new text, freed by the caller. */
MORVANE_API char *linux_get_distribution(void);
#endif

MORVANE_EXTERN_C_END

#endif
