-- The triggers a database made before the derivations were described once holds, as that
-- version of the schema wrote them.
CREATE TRIGGER IF NOT EXISTS "TR_QUARVO_CLES_INS" AFTER INSERT ON "QUARVO"
BEGIN
    UPDATE "QUARVO"
       SET "CLE_COMPO"  = coalesce(NEW."AFLBUD_IDENT", '') || '|' || coalesce(NEW."COMPOSANT", '')
                          || '|' || coalesce(NEW."PIECE", ''),
           "CLE_COMPO2" = coalesce(NEW."COMPOSANT", '') || '|' || coalesce(NEW."COMPOSANT_IDENT", '') || '|'
     WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_QUARVO_CLES_UPD"
AFTER UPDATE OF "AFLBUD_IDENT", "COMPOSANT", "COMPOSANT_IDENT", "PIECE" ON "QUARVO"
BEGIN
    UPDATE "QUARVO"
       SET "CLE_COMPO"  = coalesce(NEW."AFLBUD_IDENT", '') || '|' || coalesce(NEW."COMPOSANT", '')
                          || '|' || coalesce(NEW."PIECE", ''),
           "CLE_COMPO2" = coalesce(NEW."COMPOSANT", '') || '|' || coalesce(NEW."COMPOSANT_IDENT", '') || '|'
     WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_AFEBUD_CLE_INS" AFTER INSERT ON "AFEBUD"
BEGIN
    UPDATE "AFEBUD"
       SET "CLE_COMPO2" = coalesce(NEW."AFAFFA_CODE", '') || '|' || coalesce(NEW."PIECE", '')
     WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_AFEBUD_CLE_UPD" AFTER UPDATE OF "AFAFFA_CODE", "PIECE" ON "AFEBUD"
BEGIN
    UPDATE "AFEBUD"
       SET "CLE_COMPO2" = coalesce(NEW."AFAFFA_CODE", '') || '|' || coalesce(NEW."PIECE", '')
     WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_AFLBUD_BUDGET_INS" AFTER INSERT ON "AFLBUD"
WHEN coalesce(NEW."AFEBUD_IDENT", '') = '' AND instr(coalesce(NEW."NUMERO", ''), '|') > 1
BEGIN
    UPDATE "AFLBUD"
       SET "AFEBUD_IDENT" = substr(NEW."NUMERO", 1, instr(NEW."NUMERO", '|') - 1)
     WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_AFLBUD_BUDGET_UPD" AFTER UPDATE OF "NUMERO" ON "AFLBUD"
WHEN instr(coalesce(NEW."NUMERO", ''), '|') > 1
BEGIN
    UPDATE "AFLBUD"
       SET "AFEBUD_IDENT" = substr(NEW."NUMERO", 1, instr(NEW."NUMERO", '|') - 1)
     WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_IMM_PIECE_DF_IDENT" AFTER INSERT ON "IMM_PIECE_DF"
WHEN coalesce(NEW."IDENT", '') = ''
BEGIN
    UPDATE "IMM_PIECE_DF" SET "IDENT" = printf('%010d', NEW.rowid) WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_IMM_PIECE_CF_IDENT" AFTER INSERT ON "IMM_PIECE_CF"
WHEN coalesce(NEW."IDENT", '') = ''
BEGIN
    UPDATE "IMM_PIECE_CF" SET "IDENT" = printf('%010d', NEW.rowid) WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_IMM_PIECE_BF_IDENT" AFTER INSERT ON "IMM_PIECE_BF"
WHEN coalesce(NEW."IDENT", '') = ''
BEGIN
    UPDATE "IMM_PIECE_BF" SET "IDENT" = printf('%010d', NEW.rowid) WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "TR_IMM_PIECE_FF_IDENT" AFTER INSERT ON "IMM_PIECE_FF"
WHEN coalesce(NEW."IDENT", '') = ''
BEGIN
    UPDATE "IMM_PIECE_FF" SET "IDENT" = printf('%010d', NEW.rowid) WHERE rowid = NEW.rowid;
END;
