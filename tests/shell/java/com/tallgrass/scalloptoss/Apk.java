package com.tallgrass.scalloptoss;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

// An APK-like package: a manifest and code at the top, a folder's files under "assets/". Pictures
// and sounds are stored, everything else deflated, as Android's packager does.
public final class Apk {
    public static String build(String assetsDir, String out) throws IOException {
        try (ZipOutputStream zip = new ZipOutputStream(new FileOutputStream(out))) {
            put(zip, "AndroidManifest.xml", "<manifest/>".getBytes("UTF-8"), false);
            put(zip, "classes.dex", new byte[] {'d', 'e', 'x', '\n'}, false);
            addFolder(zip, new File(assetsDir), "assets/");
        }
        return out;
    }

    private static void addFolder(ZipOutputStream zip, File dir, String prefix) throws IOException {
        File[] files = dir.listFiles();
        if (files == null) {
            return;
        }
        Arrays.sort(files);
        for (File f : files) {
            if (f.isDirectory()) {
                addFolder(zip, f, prefix + f.getName() + "/");
            } else {
                String name = f.getName();
                boolean store = name.endsWith(".png") || name.endsWith(".ogg");
                put(zip, prefix + name, Files.readAllBytes(f.toPath()), store);
            }
        }
    }

    private static void put(ZipOutputStream zip, String name, byte[] bytes, boolean store)
            throws IOException {
        ZipEntry entry = new ZipEntry(name);
        if (store) {
            CRC32 crc = new CRC32();
            crc.update(bytes);
            entry.setMethod(ZipEntry.STORED);
            entry.setSize(bytes.length);
            entry.setCompressedSize(bytes.length);
            entry.setCrc(crc.getValue());
        }
        zip.putNextEntry(entry);
        zip.write(bytes);
        zip.closeEntry();
    }
}
