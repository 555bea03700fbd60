package com.mervalon.nativechecks;

import static com.mervalon.nativechecks.Report.expect;
import static com.mervalon.nativechecks.Report.expectEqual;

import com.mervalon.module.updater.data.core.Ostrel;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;

/**
 * startAsAdmin. A real elevated start runs only where elevation needs no
 * prompt (the process is elevated already, or UAC is off): anywhere else
 * Windows would ask a user who isn't there. Java can't tell that itself;
 * java-checks.cmd asks the system and passes the answer in checks.elevation.
 */
final class ElevationChecks {
    static final long MARKER_WAIT_MILLIS = 30000;

    private ElevationChecks() {
    }

    static void run(Report report, File marker, String elevation) {
        report.run("elevation.null-file", () ->
                expectEqual(false, Ostrel.startAsAdmin(0, null, null, null), "startAsAdmin with a null file"));
        report.run("elevation.startAsAdmin", () -> {
            if (!"elevated".equals(elevation) && !"uac-off".equals(elevation)) {
                throw new Report.Skip("elevation would show a prompt that nobody answers here"
                        + " (not elevated, UAC on" + (elevation.isEmpty() ? "; checks.elevation not given" : "")
                        + ")");
            }
            startMarker(marker);
        });
    }

    /** The marker writes its command line and working directory to marker.txt there. */
    private static void startMarker(File marker) throws IOException, InterruptedException {
        expect(marker.isFile(), marker + " does not exist");
        // A folder and parameters beyond ASCII, as a user's profile folder may be.
        File directory = Files.createTempDirectory("zantiq J\u00fcrgen ").toFile();
        File written = new File(directory, "marker.txt");
        try {
            String parameters = "first \"second part\" Gr\u00fc\u00dfe";
            expectEqual(true, Ostrel.startAsAdmin(0, marker.getPath(), parameters, directory.getPath()),
                    "startAsAdmin");
            long deadline = System.currentTimeMillis() + MARKER_WAIT_MILLIS;
            while (!written.isFile() && System.currentTimeMillis() < deadline) {
                Thread.sleep(100);
            }
            expect(written.isFile(), "the marker wrote no " + written + " within " + MARKER_WAIT_MILLIS / 1000 + " s");
            // The marker writes what the wide functions gave it in UTF-8.
            String text = new String(Files.readAllBytes(written.toPath()), StandardCharsets.UTF_8);
            String commandLine = text.replaceAll("(?s).*wcmdline=([^\r\n]*).*", "$1");
            expect(commandLine.contains(parameters),
                    "the marker's command line lacks " + Report.quote(parameters) + ": " + Report.quote(commandLine));
            String cwd = text.replaceAll("(?s).*wcwd=([^\r\n]*).*", "$1");
            expect(cwd.equalsIgnoreCase(directory.getPath())
                    || cwd.equalsIgnoreCase(directory.getCanonicalPath()),
                    "the marker ran in " + Report.quote(cwd) + ", not in " + Report.quote(directory.getPath()));
        } finally {
            written.delete();
            directory.delete();
        }
    }
}
