#!/usr/bin/python3
"""LibreOffice's own mail merge of the benchmark letter, for merge_print_bench.

    lo_mail_merge.py RECORDS.csv WORK_FOLDER

Starts a headless LibreOffice with a profile of its own in WORK_FOLDER, connects to the CSV
file (a header line, then one record a line: WHOLE_NAME, WHOLE_ADDRESS, CITY) through the
flat-file driver, writes the letter as an .odt with database fields in place of the merge
fields and runs the com.sun.star.text.MailMerge service over every record into one PDF file,
WORK_FOLDER/letters.pdf. Exits 0 on success.

The connection is handed to the merge as it stands (ActiveConnection and ResultSet): a
registered data source would have to be stored as an .odb file first, which needs the
libreoffice-base package in place of the headless core.
"""

import os
import pathlib
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

# The letter as merge_print_bench.cpp writes it: None stands for a paragraph break, a tuple
# for a merge field.
BODY = ("Thank you for your order of last week. The goods left our warehouse in ",
        ("CITY",),
        " this morning and should reach you within three working days. Should anything be "
        "missing or damaged, please call us and we will send a replacement at once.", None)
LETTER = [("WHOLE_NAME",), None, ("WHOLE_ADDRESS",), None, None, "Dear ", ("WHOLE_NAME",),
          ",", None] + list(BODY) * 3 + [None, "Yours sincerely,", None, None,
                                        "The Larkspur Mailings team", None]

# The name the letter's fields give their data source; the merge answers it with the connection.
SOURCE = "LksMergeBench"


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve(
                "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            if time.time() > deadline:
                raise
            time.sleep(0.2)


def open_source(ctx, csv):
    """A connection to the CSV file's folder through the flat-file driver."""
    dbctx = ctx.ServiceManager.createInstanceWithContext("com.sun.star.sdb.DatabaseContext", ctx)
    source = dbctx.createInstance()
    source.URL = "sdbc:flat:" + uno.systemPathToFileUrl(str(csv.parent))
    source.Info = (prop("Extension", "csv"), prop("HeaderLine", True),
                   prop("FieldDelimiter", ","), prop("StringDelimiter", '"'),
                   prop("CharSet", "UTF-8"))
    return source.getConnection("", ""), csv.stem


def write_letter(ctx, table, work):
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                       (prop("Hidden", True),))
    text = doc.Text
    cursor = text.createTextCursor()
    masters = {}
    for part in LETTER:
        if part is None:
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
        elif isinstance(part, tuple):
            column = part[0]
            if column not in masters:
                master = doc.createInstance("com.sun.star.text.fieldmaster.Database")
                master.DataBaseName = SOURCE
                master.DataTableName = table
                master.DataColumnName = column
                master.DataCommandType = 0
                masters[column] = master
            field = doc.createInstance("com.sun.star.text.TextField.Database")
            field.attachTextFieldMaster(masters[column])
            text.insertTextContent(cursor, field, False)
        else:
            text.insertString(cursor, part, False)
    letter = work / "letter.odt"
    doc.storeAsURL(uno.systemPathToFileUrl(str(letter)), ())
    doc.close(True)
    return letter


def merge(ctx, connection, table, letter, work):
    mail_merge = ctx.ServiceManager.createInstanceWithContext("com.sun.star.text.MailMerge", ctx)
    mail_merge.DataSourceName = SOURCE
    mail_merge.ActiveConnection = connection
    rows = connection.createStatement()
    rows.ResultSetType = 1004  # SCROLL_INSENSITIVE
    mail_merge.ResultSet = rows.executeQuery('SELECT * FROM "%s"' % table)
    mail_merge.CommandType = 0  # a table
    mail_merge.Command = table
    mail_merge.DocumentURL = uno.systemPathToFileUrl(str(letter))
    mail_merge.OutputType = 2  # FILE
    mail_merge.SaveAsSingleFile = True
    mail_merge.SaveFilter = "writer_pdf_Export"
    mail_merge.OutputURL = uno.systemPathToFileUrl(str(work))
    mail_merge.FileNamePrefix = "letters"
    mail_merge.execute(())


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    csv = pathlib.Path(sys.argv[1]).resolve()
    work = pathlib.Path(sys.argv[2]).resolve()
    work.mkdir(parents=True, exist_ok=True)
    pipe = "lksmerge%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(str(work / "profile")),
         "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ctx = connect(pipe, time.time() + 60)
        connection, table = open_source(ctx, csv)
        letter = write_letter(ctx, table, work)
        merge(ctx, connection, table, letter, work)
        pdfs = sorted(work.glob("letters*.pdf"))
        if not pdfs:
            sys.stderr.write("LibreOffice wrote no PDF\n")
            return 1
        if pdfs[0].name != "letters.pdf":
            pdfs[0].rename(work / "letters.pdf")
        try:
            desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                   ctx)
            desktop.terminate()
        except Exception:  # the office goes away while answering
            pass
        office.wait(timeout=60)
        return 0
    finally:
        if office.poll() is None:
            office.kill()
            office.wait()


if __name__ == "__main__":
    sys.exit(main())
