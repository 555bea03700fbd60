package com.mervalon.nativechecks;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Judges one run of a check program from its whole output and exit code,
 * and prints the kit's result line for it: "PASS name 1.2s",
 * "FAIL name 1.2s why" or "SKIP name 1.2s why". java-checks.cmd copies the
 * line where it belongs with type, which passes any character through (an
 * echo would read characters such as &lt; &gt; &amp; as cmd's own).
 *
 * <p>A run fails when its exit code isn't 0, when it has no closing count
 * ("name: N passed, M failed, K skipped") or one with failures, and when the
 * JVM complained about one of our natives: a line that begins with
 * "WARNING" or "FATAL ERROR in native method" (what -Xcheck:jni prints)
 * whose stack's top frame, the native method that made the JNI call, is a
 * class of ours (com.mervalon.). A complaint about the JDK's own natives, even
 * one called while our code runs, is not ours. A run in which every check
 * skipped is a SKIP with the first reason.
 *
 * <p>usage: RunVerdict NAME OUTPUT-FILE EXIT-CODE SECONDS (SECONDS "?": see
 * {@link #resultLine})
 */
public final class RunVerdict {
    static final String OURS = "com.mervalon.";
    static final int MAX_WHY = 400;
    private static final Pattern CLOSING =
            Pattern.compile("^\\S+: (\\d+) passed, (\\d+) failed, (\\d+) skipped(?: \\((\\d+\\.\\d) s\\))?.*");

    private RunVerdict() {
    }

    public static void main(String[] args) {
        if (args.length != 4) {
            System.err.println("usage: RunVerdict NAME OUTPUT-FILE EXIT-CODE SECONDS");
            System.exit(2);
        }
        List<String> lines = null;
        String verdict;
        try {
            String text = new String(Files.readAllBytes(Paths.get(args[1])), StandardCharsets.ISO_8859_1);
            lines = Arrays.asList(text.split("\r?\n", -1));
            verdict = judge(lines, args[2]);
        } catch (IOException e) {
            verdict = "FAIL cannot read the output " + args[1] + ": " + e;
        }
        System.out.println(resultLine(verdict, args[0], args[3], lines));
    }

    /** "PASS", or "FAIL why" or "SKIP why", for the run's output lines and exit code. */
    static String judge(List<String> lines, String exitCode) {
        List<String[]> complaints = jniComplaints(lines);
        if (!complaints.isEmpty()) {
            Set<String> natives = new LinkedHashSet<>();
            for (String[] complaint : complaints) {
                natives.add(complaint[1]);
            }
            return "FAIL " + complaints.size() + " JNI complaint(s) about " + String.join(", ", natives)
                    + "; first: " + complaints.get(0)[0];
        }
        String firstFail = firstWith(lines, "FAIL ");
        if (!"0".equals(exitCode.trim())) {
            return "FAIL exit code " + exitCode.trim() + (firstFail != null ? ", first: " + firstFail : "");
        }
        Matcher closing = closingCount(lines);
        if (closing == null) {
            return "FAIL no closing count in the output: the program ended early";
        }
        int passed = Integer.parseInt(closing.group(1));
        int failed = Integer.parseInt(closing.group(2));
        int skipped = Integer.parseInt(closing.group(3));
        if (failed > 0 || firstFail != null) {
            return "FAIL " + failed + " of " + (passed + failed + skipped) + " checks failed"
                    + (firstFail != null ? ", first: " + firstFail : "");
        }
        if (passed == 0) {
            String firstSkip = firstWith(lines, "SKIP ");
            return skipped > 0 && firstSkip != null ? "SKIP " + firstSkip : "FAIL no check ran";
        }
        return "PASS";
    }

    /**
     * Each JNI warning or fatal error whose top frame is a method of ours:
     * the complaint's line and that method.
     */
    static List<String[]> jniComplaints(List<String> lines) {
        List<String[]> complaints = new ArrayList<>();
        for (int i = 0; i + 1 < lines.size(); ++i) {
            String line = lines.get(i);
            if (!line.startsWith("WARNING") && !line.startsWith("FATAL ERROR in native method")) {
                continue;
            }
            String top = lines.get(i + 1).trim();
            if (top.startsWith("at " + OURS)) {
                int call = top.indexOf('(');
                complaints.add(new String[] {line.trim(), top.substring(3, call < 0 ? top.length() : call)});
            }
        }
        return complaints;
    }

    /** The last closing count of the output, or null. */
    private static Matcher closingCount(List<String> lines) {
        Matcher closing = null;
        for (String line : lines) {
            Matcher matcher = CLOSING.matcher(line);
            if (matcher.matches()) {
                closing = matcher;
            }
        }
        return closing;
    }

    private static String firstWith(List<String> lines, String prefix) {
        for (String line : lines) {
            if (line.startsWith(prefix)) {
                return line.substring(prefix.length()).trim();
            }
        }
        return null;
    }

    /**
     * The result line. Seconds "?" (cmd's clock had no seconds: Wine's) are
     * taken from the closing count's "(1.2 s)", the program's own count.
     */
    static String resultLine(String verdict, String name, String seconds, List<String> lines) {
        if ("?".equals(seconds)) {
            Matcher closing = lines == null ? null : closingCount(lines);
            seconds = closing != null && closing.group(4) != null ? closing.group(4) : "0.0";
        }
        int blank = verdict.indexOf(' ');
        String word = blank < 0 ? verdict : verdict.substring(0, blank);
        String line = word + " " + name + " " + seconds + "s";
        if (blank >= 0) {
            String why = verdict.substring(blank + 1).replace('\t', ' ');
            line += " " + (why.length() > MAX_WHY ? why.substring(0, MAX_WHY) + " ..." : why);
        }
        return line;
    }
}
