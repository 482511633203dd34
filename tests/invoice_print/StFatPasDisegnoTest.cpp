/*
 * Calls the page routines of StFatPas directly and compares the drawing operations they record
 * with expected positions in millimetres. A helper object opens a job that keeps its pages and
 * prepares the first invoice; a test then sets the body position, zone or flags, calls the
 * routines and reads the pages. Reading the pages ends the job, so drawing comes first. Body rows
 * are 4 mm apart, from 72 to 216.
 */
#include "ProvaPagina.h"

#include "platform/print/MotoreStampa.h"
#include "printing/frmStampaInCorso.h"

using namespace provapagina;
using stampa::Operazione;

// Reaches the page routines of the printing class on a job of its own, whose recorded pages
// the tests read.
class StFatPasProva {
public:
    // ConservaPagine is a static switch: on here, off in the destructor. Two of these objects must
    // therefore not live at once, and tests with several cases open a scope for each. The job also
    // keeps the address of `opzioni`.
    StFatPasProva(Ambiente& amb, float margine = 5)
    {
        stampa::MotoreStampa::ConservaPagine(true);
        opzioni.oiStaVid = 2;
        opzioni.FileName = amb.azienda.cartella.file(s("pagine.txt"));
        st.ogStampa = std::make_unique<stampa::MotoreStampa>();
        st.ogStampa->ogOpzSta = &opzioni;
        st.ogStampa->MrSin = margine;
        std::int16_t risposta = 0;
        st.ogStampa->ApriStampa(1, risposta);
        EXPECT_EQ(risposta, 0);
        st.RecTestata = st.ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                                             s("SELECT FatXmlTest.* FROM FatXmlTest ORDER BY XmlNumRif"), false,
                                             db::AccessoDati::Snapshot);
        st.PreparaDocumento();
        st.ZonaStampa = s("C");
        // One row above the first body row: ctrRiga advances before the row is written, so the
        // first call takes 68 to 72.
        st.PosizioneCorpo = 68;
    }
    ~StFatPasProva()
    {
        stampa::MotoreStampa::ConservaPagine(false);
        st.ad_.ChiudiRecordset(st.RecDettagli);
        st.ad_.ChiudiRecordset(st.RecPagamenti);
        st.ad_.ChiudiRecordset(st.RecTestata);
    }
    // The class's own routines and state, for the test bodies.
    bool ctrRiga(std::int16_t n, float avanzo) { return st.ctrRiga(n, avanzo); }
    void campo(float x, float y, float l, const QString& t) { st.FatPasStCampo(x, y, l, t); }
    void campo(float x, float y, float l, const QString& t, QString& resto, const QString& multi, bool togli, bool ctr)
    {
        st.FatPasStCampo(x, y, l, t, resto, multi, togli, ctr);
    }
    void linea(float& x, float& y, float& x1, float& y1, const QString& box, std::int16_t w, const QString& ombra,
               const QString& grigio)
    {
        st.FP_StampaLinea(x, y, x1, y1, box, w, ombra, grigio);
    }
    void font(vb::Currency size, QString& nome, const QString& grassetto)
    {
        st.FatPasFont(size, nome, grassetto, s("N"), s("N"), s("N"));
    }
    void memo(float x, float y, float l, const QString& t, bool ctr) { st.FatPasStMemo(x, y, l, t, ctr); }
    void cassa() { st.StCassaPrevid(); }
    void pagamenti() { st.StPagamenti(); }
    // The next invoice of the selection becomes the current one.
    void prossima()
    {
        st.ad_.RecordSuccessivo(st.RecTestata);
        st.PreparaDocumento();
    }
    void testata()
    {
        st.StampaTestata(true);
        st.ZonaStampa = s("C");
    }
    float& posizione() { return st.PosizioneCorpo; }
    float& scostamento() { return st.ScostamentoPiede; }
    QString& zona() { return st.ZonaStampa; }
    stampa::MotoreStampa& job() { return *st.ogStampa; }

    // The pages once the job is over.
    QList<stampa::Pagina> pagine()
    {
        // The job is closed before its pages are read, so a test calls this once, after its last
        // drawing call.
        st.ogStampa->FineStampa();
        return st.ogStampa->PagineProdotte();
    }
    // Texts of a page with the top of their line.
    static QList<QPair<QString, double>> testi(const stampa::Pagina& p)
    {
        QList<QPair<QString, double>> r;
        for (const Operazione& o : p.operazioni)
            if (o.tipo == Operazione::Tipo::Testo)
                r << qMakePair(o.testo, o.y);
        return r;
    }
    static bool contiene(const stampa::Pagina& p, const QString& testo)
    {
        for (const auto& t : testi(p))
            if (t.first == testo)
                return true;
        return false;
    }
    // Top of the first text equal to `testo`, or -1 when the page has none; later duplicates are
    // not looked at.
    static double y(const stampa::Pagina& p, const QString& testo)
    {
        for (const auto& t : testi(p))
            if (t.first == testo)
                return t.second;
        return -1;
    }

    StFatPas st;
    stampa::OpzioniStampa opzioni;
};

namespace {

class Disegno : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(amb.carica("ordinaria")); }
    Ambiente amb;
};

TEST_F(Disegno, RowsFillTheBodyThenTheNextPageStartsAt72)
{
    StFatPasProva p(amb);
    p.testata();
    for (int n = 1; n <= 38; ++n) {
        // The answer false means that printing may go on, even for the call that broke the page.
        // Row n sits at 68 + 4n: row 37 still fits at 216, row 38 would need 220 and opens page 2.
        ASSERT_FALSE(p.ctrRiga(1, 4)) << n;
        p.campo(26, 0.5f, 63, QStringLiteral("R%1").arg(n));
    }
    const auto pagine = p.pagine();
    ASSERT_EQ(pagine.size(), 2);
    for (int n = 1; n <= 37; ++n)
        EXPECT_NEAR(StFatPasProva::y(pagine[0], QStringLiteral("R%1").arg(n)), 72.5 + 4 * (n - 1), 1e-4) << n;
    // The page that goes on ends with "SEGUE" and no value; the next one opens with the header.
    EXPECT_NEAR(StFatPasProva::y(pagine[0], s("SEGUE")), 219 + 43, 1e-4);
    EXPECT_FALSE(StFatPasProva::contiene(pagine[0], s("150,00")));
    EXPECT_TRUE(StFatPasProva::contiene(pagine[1], s("DATA RICEZIONE")));
    EXPECT_NEAR(StFatPasProva::y(pagine[1], s("R38")), 72.5, 1e-4);
    EXPECT_NEAR(StFatPasProva::y(pagine[0], s("1")), 55, 1e-4);  // NR. PAGINA
    EXPECT_EQ(StFatPasProva::y(pagine[1], s("1")), -1.0);
    EXPECT_NEAR(StFatPasProva::y(pagine[1], s("2")), 55, 1e-4);  // NR. PAGINA
}

TEST_F(Disegno, RoomIsTestedForEveryRowAskedOnlyTheAdvanceMoves)
{
    {
        StFatPasProva p(amb);
        // Three rows from 208 end at 220, past 216, so the page breaks although a single row would
        // fit. The new position is 72, with no further advance.
        p.posizione() = 208;
        EXPECT_FALSE(p.ctrRiga(3, 4));
        EXPECT_FLOAT_EQ(p.posizione(), 72);
        EXPECT_EQ(p.pagine().size(), 2);
    }
    {
        StFatPasProva p(amb);
        p.testata();
        // From 204 the three rows end exactly at 216 and fit. The position moves by one row only,
        // to 208; the others were just tested for room.
        p.posizione() = 204;
        EXPECT_FALSE(p.ctrRiga(3, 4));
        EXPECT_FLOAT_EQ(p.posizione(), 208);
        EXPECT_EQ(p.pagine().size(), 1);
    }
}

TEST_F(Disegno, AnInterruptionDuringABreakAnswersTrueWithoutHeader)
{
    // The end of the page range, and the user's stop from the progress window.
    for (const bool dallUtente : {false, true}) {
        StFatPasProva p(amb);
        // At 216 the next row would need 220, so ctrRiga has to start a page break, where the
        // interruption takes effect.
        p.posizione() = 216;
        frmStampaInCorso avanzamento;
        if (dallUtente) {
            avanzamento.ogStampa_ = &p.job();
            avanzamento.ComSTampa_Click();
        } else {
            p.job().obFineStampa = true;
        }
        EXPECT_TRUE(p.ctrRiga(1, 4)) << dallUtente;
        const auto pagine = p.pagine();
        EXPECT_TRUE(StFatPasProva::contiene(pagine[0], s("SEGUE"))) << dallUtente;
        // A page may or may not have been opened after the stop: both are accepted, as long as it
        // has no header.
        for (int i = 1; i < pagine.size(); ++i)
            EXPECT_FALSE(StFatPasProva::contiene(pagine[i], s("DATA RICEZIONE"))) << dallUtente;
    }
}

TEST_F(Disegno, BoxesShadowsAndGreyFills)
{
    StFatPasProva p(amb, 5);
    p.zona() = s("T");
    float x = 10, y = 10, x1 = 50, y1 = 20;
    p.linea(x, y, x1, y1, s("S"), 1, s("S"), s("N"));
    // The caller's variables now hold page positions.
    EXPECT_FLOAT_EQ(x, 15);
    EXPECT_FLOAT_EQ(x1, 55);
    EXPECT_FLOAT_EQ(y, 10);
    // The call turned its arguments into page positions, so they are set again before the next
    // one; otherwise the margin would be added twice and x would become 20.
    x = 10, y = 10, x1 = 50, y1 = 20;
    p.linea(x, y, x1, y1, s("s"), 0, s("N"), s("S"));  // grey, no outline
    x = 10, y = 30, x1 = 50, y1 = 40;
    p.linea(x, y, x1, y1, s("S"), 1, s("N"), s("S"));  // grey with outline
    p.zona() = s("P");
    // A footer y is 219 plus the given y plus ScostamentoPiede: 219 + 2 - 4 = 217.
    p.scostamento() = -4;
    x = 0, y = 2, x1 = 10, y1 = 2;
    p.linea(x, y, x1, y1, s("N"), 4, s("N"), s("N"));
    EXPECT_FLOAT_EQ(y, 217);
    const auto ops = p.pagine().at(0).operazioni;
    // Outline and two shadow strips from the first call, a fill from the second, fill and outline
    // from the third, a line from the last: 3 + 1 + 2 + 1. The indexes below depend on this order,
    // in which the grey goes down before its outline.
    ASSERT_EQ(ops.size(), 7);
    using T = Operazione::Tipo;
    auto rett = [](const Operazione& o) { return QList<double>{o.x, o.y, o.x2, o.y2}; };
    EXPECT_EQ(ops[0].tipo, T::Rettangolo);
    EXPECT_EQ(rett(ops[0]), (QList<double>{15, 10, 55, 20}));
    EXPECT_EQ(ops[1].tipo, T::Riempimento);
    EXPECT_EQ(rett(ops[1]), (QList<double>{55, 11, 56, 21}));
    EXPECT_EQ(ops[1].colore, QColor(Qt::black));
    EXPECT_EQ(rett(ops[2]), (QList<double>{16, 20, 56, 21}));
    EXPECT_EQ(ops[3].tipo, T::Riempimento);
    EXPECT_TRUE(ops[3].grigio);
    EXPECT_EQ(ops[3].colore, QColor(220, 220, 220));
    EXPECT_EQ(ops[4].tipo, T::Riempimento);
    EXPECT_EQ(ops[5].tipo, T::Rettangolo);
    EXPECT_FALSE(ops[5].grigio);
    EXPECT_EQ(ops[6].tipo, T::Linea);
    EXPECT_GT(ops[6].spessore, ops[5].spessore);
}

TEST_F(Disegno, FontsAndFields)
{
    StFatPasProva p(amb, 5);
    QString nome;
    p.font(8, nome, s("S"));
    EXPECT_EQ(nome, s("Arial"));
    EXPECT_TRUE(p.job().NomiFont().contains(s("Arial8SNNN")));
    const int font = int(p.job().NomiFont().size());
    p.font(8, nome, s("S"));
    EXPECT_EQ(p.job().NomiFont().size(), font);

    QString resto = s("x");
    // A field of width 0 draws nothing and empties the remainder, so the old "x" must go.
    p.campo(10, 0.5f, 0, s("niente"), resto, s("S"), true, true);
    EXPECT_EQ(resto, QString());
    p.campo(10, 0.5f, 100, s("A\r\nB\nD"), resto, s("N"), true, true);
    // A footer field without line control moves the footer up one row.
    p.zona() = s("P");
    // The footer offset changes before the field is drawn, so the text lands at 219 + 5 - 4 = 220.
    p.campo(10, 5, 50, s("PIEDE"), resto, s("N"), true, false);
    EXPECT_FLOAT_EQ(p.scostamento(), -4);
    // A memo of a line, an empty line and a line takes two body rows.
    p.zona() = s("C");
    p.posizione() = 72;
    // The first line is written at the current position, 72 + 0.5, without an advance; the next
    // line with text goes to 76.5.
    p.memo(26, 0.5f, 63, s("uno\r\n\r\ndue"), true);
    const auto pagina = p.pagine().at(0);
    EXPECT_FALSE(StFatPasProva::contiene(pagina, s("niente")));
    EXPECT_TRUE(StFatPasProva::contiene(pagina, s("A B D")));
    EXPECT_NEAR(StFatPasProva::y(pagina, s("PIEDE")), 220, 1e-4);
    EXPECT_NEAR(StFatPasProva::y(pagina, s("uno")), 72.5, 1e-4);
    EXPECT_NEAR(StFatPasProva::y(pagina, s("due")), 76.5, 1e-4);
    for (const Operazione& o : pagina.operazioni) {
        if (o.testo == s("A B D")) {
            EXPECT_TRUE(o.font.bold());
        }
    }
}

TEST_F(Disegno, PensionFundBlockKeepsItsTitleWithTheFirstRow)
{
    {
        StFatPasProva p(amb);
        // A skipped row, the title and one fund row are needed together. From 208 they would reach
        // 220, so the block moves to page 2, where the title takes the first row with no gap
        // above.
        p.posizione() = 208;
        p.cassa();
        const auto pagine = p.pagine();
        ASSERT_EQ(pagine.size(), 2);
        EXPECT_NEAR(StFatPasProva::y(pagine[1], s("Cassa Previdenza")), 72.5, 1e-4);
        EXPECT_NEAR(StFatPasProva::y(pagine[1], s("4,00%")), 76.5, 1e-4);
    }
    {
        StFatPasProva p(amb);
        // From 204 they just fit: 208 stays empty, the title takes 212 and the fund 216.
        p.posizione() = 204;
        p.cassa();
        const auto pagine = p.pagine();
        ASSERT_EQ(pagine.size(), 1);
        EXPECT_NEAR(StFatPasProva::y(pagine[0], s("Cassa Previdenza")), 212.5, 1e-4);
        EXPECT_NEAR(StFatPasProva::y(pagine[0], s("1.250,50")), 216.5, 1e-4);
    }
}

TEST(DisegnoPagamenti, PaymentHeadingKeepsFourRowsOrFiveWhenTheMethodsDiffer)
{
    Ambiente altra;
    ASSERT_TRUE(altra.carica("pagamenti"));
    {
        // Invoice 4 has mixed methods: heading plus four rows do not fit from 200.
        StFatPasProva p(altra);
        // Five rows from 200 end at 220, past the last row at 216; with a need of four the heading
        // would stay on this page.
        p.posizione() = 200;
        p.pagamenti();
        const auto pagine = p.pagine();
        ASSERT_EQ(pagine.size(), 2);
        EXPECT_NEAR(StFatPasProva::y(pagine[1], s("Scadenze ")), 72.5, 1e-4);
        EXPECT_NEAR(StFatPasProva::y(pagine[1], s("il 30/04/2024 di 100,00")), 80.5, 1e-4);
    }
    {
        // Invoice 5 is uniform (in the body for its nine instalments): four rows fit.
        StFatPasProva p(altra);
        p.prossima();
        p.posizione() = 200;
        p.pagamenti();
        const auto pagine = p.pagine();
        // Four rows end at 216: 204 is skipped, then come the heading, the bank and the first
        // instalment. The other instalments follow on a later page, so the count is only checked
        // from below.
        ASSERT_GE(pagine.size(), 1);
        EXPECT_NEAR(StFatPasProva::y(pagine[0], s("Scadenze bonifico")), 208.5, 1e-4);
        EXPECT_NEAR(StFatPasProva::y(pagine[0], s("Iban: IBANZ")), 212.5, 1e-4);
    }
}

} // namespace
