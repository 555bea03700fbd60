package com.mervalon.nativechecks;

import static com.mervalon.nativechecks.Report.expect;
import static com.mervalon.nativechecks.Report.expectEqual;
import static com.mervalon.util.win32.RegistryKeys.HKEY_CURRENT_USER;

import com.mervalon.util.win32.RegistryKey;
import com.mervalon.util.win32.RegistryKeys;
import java.nio.charset.Charset;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.function.Supplier;

/**
 * The seven RegistryKey natives on a key of the checks' own below
 * HKEY_CURRENT_USER\Software, with a name of its own for each run. reg.exe,
 * which knows nothing of the natives, confirms what they did; it also
 * removes the key when the natives leave it behind.
 */
final class RegistryChecks {
    /**
     * More names than the 16 local references the JNI guarantees a native,
     * and than the 32 past which HotSpot's -Xcheck:jni warns (the size of
     * its block of local references): a native that holds one reference per
     * name makes the strict run fail.
     */
    static final int NAMES = 40;
    static final int LONG_PATH = 20000;

    private final String base;
    private final RegistryKey key;
    private final List<String> valueNames = new ArrayList<>();
    private final List<String> subkeyNames = new ArrayList<>();

    private RegistryChecks(String base) {
        this.base = base;
        this.key = RegistryKeys.of(HKEY_CURRENT_USER, base);
        for (int i = 0; i < NAMES; ++i) {
            valueNames.add(String.format("value%02d", i));
            subkeyNames.add(String.format("sub%02d", i));
        }
    }

    static void run(Report report) {
        String base = "Software\\ZantiqNativeChecks-" + Long.toHexString(System.currentTimeMillis()) + "-"
                + Integer.toHexString(System.identityHashCode(new Object()));
        report.note("registry key: HKEY_CURRENT_USER\\" + base);
        RegistryChecks checks = new RegistryChecks(base);
        try {
            report.run("registry.create", checks::create);
            report.run("registry.setValue", checks::setValues);
            report.run("registry.getValuesNames", checks::listValues);
            report.run("registry.getValue", checks::readValues);
            report.run("registry.subkeys", checks::subkeys);
            report.run("registry.null-and-empty", checks::nullAndEmpty);
            report.run("registry.long-path", checks::longPath);
            report.run("registry.text-other-programs", checks::textOtherProgramsStored);
            report.run("registry.text-the-client-stored", checks::textTheClientStored);
            report.run("registry.deleteValue", checks::deleteValues);
            report.run("registry.delete", checks::deleteKeys);
        } finally {
            report.run("registry.cleanup", checks::cleanup);
        }
    }

    private String dataOf(int i) {
        // Stored as REG_EXPAND_SZ and read back unexpanded.
        return "data " + i + " %SystemRoot%\\x";
    }

    private RegistryKey subkey(String name) {
        return RegistryKeys.of(HKEY_CURRENT_USER, base + "\\" + name);
    }

    private void create() throws Exception {
        expectEqual(false, key.create(), "create() (false means success)");
        expectEqual(0, Programs.reg("query", base).exitCode, "reg query of the new key, exit code");
        expectEqual(false, key.create(), "create() of the key that exists now");
    }

    private void setValues() throws Exception {
        for (int i = 0; i < NAMES; ++i) {
            expectEqual(true, key.setValue(valueNames.get(i), dataOf(i)), "setValue(" + valueNames.get(i) + ")");
        }
        Programs.Result shown = Programs.reg("query", base, "/v", valueNames.get(3));
        expectEqual(0, shown.exitCode, "reg query /v " + valueNames.get(3) + ", exit code");
        expect(shown.output.contains("REG_EXPAND_SZ") && shown.output.contains(dataOf(3)),
                "reg query shows no REG_EXPAND_SZ " + Report.quote(dataOf(3)) + ": " + shown.output.trim());
    }

    private void listValues() throws InterruptedException {
        expectEqual(new TreeSet<>(valueNames), sorted(onFreshThread(key::getValuesNames)), "getValuesNames()");
    }

    private void readValues() {
        for (int i = 0; i < NAMES; ++i) {
            expectEqual(dataOf(i), key.getValue(valueNames.get(i)), "getValue(" + valueNames.get(i) + ")");
        }
        expectEqual(null, key.getValue("no such value"), "getValue of a missing value");
    }

    private void subkeys() throws InterruptedException {
        for (String name : subkeyNames) {
            expectEqual(false, subkey(name).create(), "create() of " + name);
        }
        expectEqual(new TreeSet<>(subkeyNames), sorted(onFreshThread(key::getSubkeysNames)), "getSubkeysNames()");
        RegistryKey empty = subkey(subkeyNames.get(0));
        expectEqual(0, lengthOf(empty.getSubkeysNames()), "getSubkeysNames() of a key without subkeys");
        expectEqual(0, lengthOf(empty.getValuesNames()), "getValuesNames() of a key without values");
    }

    /** Null and empty names and data: the failure value, and nothing written. */
    private void nullAndEmpty() {
        String name = valueNames.get(0);
        expectEqual(null, key.getValue(null), "getValue(null)");
        expectEqual(null, key.getValue(""), "getValue(\"\")");
        expectEqual(false, key.setValue(null, "x"), "setValue(null, \"x\")");
        expectEqual(false, key.setValue("", "x"), "setValue(\"\", \"x\")");
        expectEqual(false, key.setValue("unwritten", null), "setValue(\"unwritten\", null)");
        expectEqual(false, key.setValue("unwritten", ""), "setValue(\"unwritten\", \"\")");
        expectEqual(false, key.deleteValue(null), "deleteValue(null)");
        expectEqual(false, key.deleteValue(""), "deleteValue(\"\")");

        RegistryKey noPath = RegistryKeys.of(HKEY_CURRENT_USER, null);
        expectEqual(false, noPath.create(), "create() with a null path");
        expectEqual(false, noPath.delete(), "delete() with a null path");
        expectEqual(null, noPath.getValue(name), "getValue() with a null path");
        expectEqual(null, noPath.getValuesNames(), "getValuesNames() with a null path");
        expectEqual(null, noPath.getSubkeysNames(), "getSubkeysNames() with a null path");
        expectEqual(false, noPath.setValue(name, "x"), "setValue() with a null path");

        expectEqual(new TreeSet<>(valueNames), sorted(key.getValuesNames()), "the values afterwards");
    }

    /** A path of 20,000 characters: the failure value of each native, without an exception. */
    private void longPath() {
        StringBuilder path = new StringBuilder(base).append('\\');
        while (path.length() < LONG_PATH) {
            path.append('x');
        }
        RegistryKey tooLong = RegistryKeys.of(HKEY_CURRENT_USER, path.toString());
        expectEqual(null, tooLong.getValue(valueNames.get(0)), "getValue()");
        expectEqual(null, tooLong.getValuesNames(), "getValuesNames()");
        expectEqual(null, tooLong.getSubkeysNames(), "getSubkeysNames()");
        expectEqual(false, tooLong.setValue("name", "data"), "setValue()");
        expectEqual(false, tooLong.deleteValue("name"), "deleteValue()");
        expectEqual(true, tooLong.create(), "create() (true means failure)");
        expectEqual(true, tooLong.delete(), "delete() (true means failure)");
        expectEqual(new TreeSet<>(subkeyNames), sorted(key.getSubkeysNames()), "the subkeys afterwards");
    }

    /**
     * Names and text as other programs store them (reg.exe, through the
     * wide functions), in several scripts and beyond U+FFFF: {name, data}.
     */
    private static final String[][] OTHER_PROGRAMS = {
        {"Pfad", "C:\\Users\\\u0141ukasz\\Documents\\Zantiq"},
        {"Gr\u00f6\u00dfe", "Preis 5\u20ac \u2013 K\u00f6ln \u201eDom\u201c"},
        {"\u03a4\u03b9\u03bc\u03ae", "\u0394\u03b5\u03bb\u03c4\u03af\u03bf \u03c4\u03b9\u03bc\u03ce\u03bd"},
        {"\u0426\u0435\u043d\u0430", "\u041c\u043e\u0441\u043a\u0432\u0430 \u2116 5"},
        {"\u682a\u4fa1", "\u6771\u4eac \u65e5\u672c"},
        {"\ud834\udd1e Noten", "\ud83d\udcc8 Kurs \ud834\udd1e"},
    };

    /**
     * Text that other programs stored reaches Java whole whatever the
     * system's ANSI code page: values and keys named in any script are
     * listed by their names, each listed name opens its value or its key
     * again, and the data read back are the characters stored.
     */
    private void textOtherProgramsStored() throws Exception {
        TreeSet<String> names = new TreeSet<>();
        for (String[] text : OTHER_PROGRAMS) {
            expectEqual(0, Programs.reg("add", base, "/v", text[0], "/t", "REG_SZ", "/d", text[1], "/f").exitCode,
                    "reg add /v " + Report.quote(text[0]) + ", exit code");
            expectEqual(0, Programs.reg("add", base + "\\" + text[0], "/v", "Stand", "/t", "REG_SZ", "/d", text[1],
                    "/f").exitCode, "reg add of the key " + Report.quote(text[0]) + ", exit code");
            names.add(text[0]);
        }
        TreeSet<String> values = sorted(key.getValuesNames());
        TreeSet<String> keys = sorted(key.getSubkeysNames());
        for (String[] text : OTHER_PROGRAMS) {
            String name = text[0];
            expect(values.contains(name), "getValuesNames() lists no " + Report.quote(name) + ": " + values);
            expect(keys.contains(name), "getSubkeysNames() lists no " + Report.quote(name) + ": " + keys);
            expectEqual(text[1], key.getValue(name), "getValue(" + Report.quote(name) + ") of a value reg.exe stored");
            RegistryKey named = subkey(name);
            expectEqual(text[1], named.getValue("Stand"), "getValue(\"Stand\") in the key " + Report.quote(name));
            expectEqual(1, lengthOf(named.getValuesNames()), "getValuesNames() in the key " + Report.quote(name));
            expectEqual(true, named.setValue("own", "x"), "setValue(\"own\") in the key " + Report.quote(name));
            expectEqual(true, named.deleteValue("own"), "deleteValue(\"own\") in the key " + Report.quote(name));
            expectEqual(true, key.deleteValue(name), "deleteValue(" + Report.quote(name) + ")");
            expectEqual(null, key.getValue(name), "getValue(" + Report.quote(name) + ") after deleteValue");
            expectEqual(false, named.delete(), "delete() of the key " + Report.quote(name) + " (false means success)");
            expectEqual(1, Programs.reg("query", base + "\\" + name).exitCode,
                    "reg query of the deleted key " + Report.quote(name) + ", exit code");
        }
    }

    /**
     * What the client stores itself keeps its bytes (modified UTF-8 through
     * the ANSI functions) and reads back as it was, as value, name and key,
     * where the system's ANSI code page takes every byte as a character of
     * its own (all Western and Cyrillic ones); in a double-byte code page
     * most byte pairs are one character or none, and the check says so.
     */
    private void textTheClientStored() throws Exception {
        Charset ansi = Charset.forName(System.getProperty("sun.jnu.encoding", "Cp1252"));
        if (ansi.newEncoder().maxBytesPerChar() > 1) {
            throw new Report.Skip("the ANSI code page " + ansi + " doesn't take every byte as a character");
        }
        for (String own : new String[] {"J\u00fcrgen \u20ac \u4e2d", "\u0426\u0435\u043d\u0430 \u2116 5",
                "\u0141ukasz \ud834\udd1e"}) {
            expectEqual(true, key.setValue(own, own), "setValue(" + Report.quote(own) + ")");
            expectEqual(own, key.getValue(own), "getValue(" + Report.quote(own) + ")");
            expect(sorted(key.getValuesNames()).contains(own), "getValuesNames() lists no " + Report.quote(own));
            expectEqual(true, key.deleteValue(own), "deleteValue(" + Report.quote(own) + ")");
            RegistryKey created = subkey(own);
            expectEqual(false, created.create(), "create() of " + Report.quote(own));
            expect(sorted(key.getSubkeysNames()).contains(own), "getSubkeysNames() lists no " + Report.quote(own));
            expectEqual(true, created.setValue("v", own), "setValue in the key " + Report.quote(own));
            expectEqual(own, created.getValue("v"), "getValue in the key " + Report.quote(own));
            expectEqual(false, created.delete(), "delete() of " + Report.quote(own) + " (false means success)");
        }
    }

    private void deleteValues() {
        for (String name : valueNames) {
            expectEqual(true, key.deleteValue(name), "deleteValue(" + Report.quote(name) + ")");
        }
        expectEqual(false, key.deleteValue(valueNames.get(0)), "deleteValue() of a deleted value");
        expectEqual(0, lengthOf(key.getValuesNames()), "getValuesNames() after deleting them all");
    }

    private void deleteKeys() throws Exception {
        for (String name : subkeyNames) {
            expectEqual(false, subkey(name).delete(), "delete() of " + name + " (false means success)");
        }
        expectEqual(false, key.delete(), "delete() of the key");
        expectEqual(1, Programs.reg("query", base).exitCode, "reg query of the deleted key, exit code");
        expectEqual(true, key.delete(), "delete() of the deleted key");
        expectEqual(null, key.getValuesNames(), "getValuesNames() of the deleted key");
    }

    /** The key is gone at the end, whatever failed before; reg.exe removes what is left. */
    private void cleanup() throws Exception {
        if (Programs.reg("query", base).exitCode != 0) {
            return;
        }
        Programs.Result removed = Programs.reg("delete", base, "/f");
        throw new Report.Failed("the natives left HKEY_CURRENT_USER\\" + base + " behind; reg delete "
                + (removed.exitCode == 0 ? "removed it" : "failed too: " + removed.output.trim()));
    }

    /**
     * Calls an enumeration on a thread of its own. HotSpot's -Xcheck:jni
     * warns about too many local references once per thread and then
     * raises that thread's limit: on a fresh thread each enumeration gets a
     * warning of its own.
     */
    private static String[] onFreshThread(Supplier<String[]> enumeration) throws InterruptedException {
        String[][] names = {null};
        Throwable[] thrown = {null};
        Thread thread = new Thread(() -> {
            try {
                names[0] = enumeration.get();
            } catch (Throwable e) {
                thrown[0] = e;
            }
        }, "registry-enumeration");
        thread.start();
        thread.join();
        if (thrown[0] instanceof RuntimeException) {
            throw (RuntimeException) thrown[0];
        }
        if (thrown[0] != null) {
            throw (Error) thrown[0];
        }
        return names[0];
    }

    private static TreeSet<String> sorted(String[] names) {
        expect(names != null, "null instead of an array");
        expect(!Arrays.asList(names).contains(null), "a null name in " + Arrays.toString(names));
        return new TreeSet<>(Arrays.asList(names));
    }

    private static int lengthOf(String[] names) {
        expect(names != null, "null instead of an array");
        return names.length;
    }
}
