package com.morvane.ordavis;

import java.util.function.Consumer;

/** Calls listeners one after the other, so that one that fails costs the others nothing. */
final class ListenerCalls {
    private ListenerCalls() {
    }

    /**
     * Calls {@code call} with each listener in order. A listener that throws a
     * {@link RuntimeException} has it handed to the current thread's uncaught-exception handler,
     * and the next listener is called all the same.
     *
     * @param listeners the listeners, in calling order
     * @param call what to do with each listener
     * @param <L> the listener type
     */
    static <L> void callEach(Iterable<L> listeners, Consumer<L> call) {
        for (L listener : listeners) {
            try {
                call.accept(listener);
            } catch (RuntimeException e) {
                Thread thread = Thread.currentThread();
                thread.getUncaughtExceptionHandler().uncaughtException(thread, e);
            }
        }
    }
}
