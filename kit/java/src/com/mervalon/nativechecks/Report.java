package com.mervalon.nativechecks;

/**
 * Runs named checks and prints one line for each: "PASS name",
 * "FAIL name: why" or "SKIP name: why". Anything a check throws is a FAIL
 * with the throwable's class and message (a missing class, an
 * UnsatisfiedLinkError, an unexpected exception alike); only {@link Skip}
 * skips.
 */
final class Report {
    /** A check's body. */
    interface Check {
        void run() throws Exception;
    }

    /** Thrown by a check that cannot run here, with the reason. */
    static final class Skip extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Skip(String reason) {
            super(reason);
        }
    }

    /** Thrown by a check whose result is wrong. */
    static final class Failed extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Failed(String why) {
            super(why);
        }
    }

    private final String program;
    private final long startNanos = System.nanoTime();
    private int passed;
    private int failed;
    private int skipped;

    Report(String program) {
        this.program = program;
    }

    int failed() {
        return failed;
    }

    void run(String name, Check check) {
        try {
            check.run();
            pass(name);
        } catch (Skip skip) {
            skip(name, skip.getMessage());
        } catch (Failed failure) {
            fail(name, failure.getMessage());
        } catch (Throwable thrown) {
            fail(name, describe(thrown));
            thrown.printStackTrace(System.out);
        }
    }

    void pass(String name) {
        ++passed;
        System.out.println("PASS " + name);
    }

    void fail(String name, String why) {
        ++failed;
        System.out.println("FAIL " + name + ": " + oneLine(why));
    }

    void skip(String name, String why) {
        ++skipped;
        System.out.println("SKIP " + name + ": " + oneLine(why));
    }

    /** A line of information that is no check. */
    void note(String text) {
        System.out.println("  " + oneLine(text));
    }

    /** The closing line; the program's exit code follows from failed(). */
    void close() {
        long tenths = (System.nanoTime() - startNanos) / 100000000L;
        System.out.println(program + ": " + passed + " passed, " + failed + " failed, " + skipped + " skipped ("
                + tenths / 10 + "." + tenths % 10 + " s)");
        System.out.flush();
    }

    static void expect(boolean condition, String why) {
        if (!condition) {
            throw new Failed(why);
        }
    }

    static void expectEqual(Object expected, Object actual, String what) {
        boolean same = expected == null ? actual == null : expected.equals(actual);
        if (!same) {
            throw new Failed(what + ": expected " + quote(expected) + ", got " + quote(actual));
        }
    }

    /** A String in quotes, with every character beyond ASCII as \\uXXXX: the lines read the same on every code page. */
    static String quote(Object value) {
        if (!(value instanceof String)) {
            return String.valueOf(value);
        }
        StringBuilder quoted = new StringBuilder("\"");
        for (char c : ((String) value).toCharArray()) {
            if (c >= 0x20 && c < 0x7f) {
                quoted.append(c);
            } else {
                quoted.append(String.format("\\u%04x", (int) c));
            }
        }
        return quoted.append('"').toString();
    }

    static String describe(Throwable thrown) {
        String message = thrown.getMessage();
        return thrown.getClass().getName() + (message == null ? "" : ": " + message);
    }

    private static String oneLine(String text) {
        return String.valueOf(text).replace('\r', ' ').replace('\n', ' ');
    }
}
