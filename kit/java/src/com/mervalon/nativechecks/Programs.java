package com.mervalon.nativechecks;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.Charset;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;

/** Runs a small program of Windows' or ours and gives its exit code and output. */
final class Programs {
    static final class Result {
        final int exitCode;
        final String output;

        Result(int exitCode, String output) {
            this.exitCode = exitCode;
            this.output = output;
        }
    }

    private static final long TIME_LIMIT_SECONDS = 60;

    private Programs() {
    }

    /** Runs the command with its output and error merged; a program that can't start or hangs throws. */
    static Result run(String... command) throws IOException, InterruptedException {
        List<String> words = Arrays.asList(command);
        Process process = new ProcessBuilder(words).redirectErrorStream(true).start();
        process.getOutputStream().close();
        // The output is small: read it all, then wait for the end.
        ByteArrayOutputStream output = new ByteArrayOutputStream();
        InputStream in = process.getInputStream();
        byte[] chunk = new byte[4096];
        for (int got; (got = in.read(chunk)) > 0;) {
            output.write(chunk, 0, got);
        }
        if (!process.waitFor(TIME_LIMIT_SECONDS, TimeUnit.SECONDS)) {
            process.destroy();
            throw new IOException(words + " did not end within " + TIME_LIMIT_SECONDS + " s");
        }
        return new Result(process.exitValue(), new String(output.toByteArray(), Charset.defaultCharset()));
    }

    /** reg.exe of the system, with the key given below HKEY_CURRENT_USER. */
    static Result reg(String verb, String keyBelowCurrentUser, String... more) throws IOException, InterruptedException {
        String[] command = new String[3 + more.length];
        command[0] = new File(System.getenv("SystemRoot"), "System32\\reg.exe").getPath();
        command[1] = verb;
        command[2] = "HKCU\\" + keyBelowCurrentUser;
        System.arraycopy(more, 0, command, 3, more.length);
        return run(command);
    }
}
