#!/usr/bin/python3
"""Generate the bundled sample proceedings of the KORU98 reader.

Everything written here is invented for the project: the conference, the
society, the people, the universities and the research.  The script is
deterministic (fixed seeds, no network, no timestamps), so running it twice
gives byte-identical files.

    /usr/bin/python3 samples/generate.py

Outputs (all below samples/proceedings/):
    papers/pNNN.html      the papers, in volume order
    paper.css             style sheet of the papers
    help.htm, preface.html, reviewers.html, TOC.html, Credits.html
    Search.bmp, Open.bmp  backgrounds of the search form and the opening view
    button_*_{up,down}.bmp  picture buttons of the search form
    toolbar/*.png, toolbar.bmp  toolbar images
    koru98.png, koru98.svg  application icon
    pictures.txt          resource numbers, rectangles and addresses
"""

import html
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "proceedings")
PAPERS = os.path.join(OUT, "papers")

# --------------------------------------------------------------------------
# The invented publication
# --------------------------------------------------------------------------

SOCIETY = "Meridian Society for Organisational Research"
SOCIETY_SHORT = "MSOR"
VOLUME = "Proceedings of the 1998 Annual Meeting of the " + SOCIETY
SHORT = "KORU 98"
CITY = "Port Ardley"
DATES = "15\u201318 June 1998"
HOST_SCHOOL = "Kerrigan School of Management"
HOST_UNIVERSITY = "Harbourside University"
PUBLISHER = "Fernleaf Digital Publishing"
EDITORS = ["Marguerite Ashgrove", "Tane Whitlock", "In\u00e8s Delacroix-Hale"]
CONFERENCE_DAYS = ["1998-06-15", "1998-06-16", "1998-06-17", "1998-06-18"]

# Addresses behind the hot areas (example domains only).
URL_PUBLISHER = "https://www.example.com/fernleaf/"
URL_DEMO = "https://www.example.com/fernleaf/koru98-demo.html"
URL_UNIVERSITY = "https://www.example.edu/harbourside/"
URL_SCHOOL = "https://www.example.edu/harbourside/kerrigan/"
URL_CONFERENCE = "https://www.example.org/msor/1998/"
MAIL_ORGANISERS = "mailto:organisers@example.org?subject=KORU98"

# --------------------------------------------------------------------------
# People and places
# --------------------------------------------------------------------------

FIRST = [
    "Alma", "Bertrand", "Carys", "Dmitri", "Elspeth", "Fabian", "Greta",
    "Hamish", "Ingrid", "Jarrah", "Keiko", "Lorcan", "Marisol", "Niamh",
    "Oskar", "Priya", "Quentin", "Rangi", "Saoirse", "Tobias", "Ulla",
    "Vikram", "Wren", "Xavier", "Yusuf", "Zo\u00eb", "Jos\u00e9",
    "Ana\u00efs", "Bj\u00f6rn", "In\u00e8s", "S\u00f8ren", "Ren\u00e9e",
    "Chlo\u00e9", "J\u00fcrgen", "Thandiwe", "Mei-Lin", "Haruto",
    "Aroha", "Teodora", "Lucien", "Maren", "Ottilie", "Rafael", "Sunniva",
    "Declan", "Esm\u00e9", "Hedda", "Caspar", "Ilse", "Nikolai",
]
SURNAMES = [
    "Ashcombe", "Brannigan", "Castellane", "Dunmore", "Elsworth",
    "Fairbairn", "Galloway-Reyes", "Hollis", "Iredale", "Jessup",
    "Kettering", "Lindqvist", "Marchetti", "Northcott", "Okonkwo",
    "Pemberton", "Quarrie", "Rademaker", "Strand", "Tarrant", "Underhill",
    "Vasquez-Orme", "Whitcombe", "Yardley", "Zeller", "M\u00fcller",
    "L\u00e9vesque", "\u00d8degaard", "S\u00e1nchez-Rubio",
    "Nakamura-Hale", "Ferreira", "Kowalczyk", "Thorvaldsen", "Papadakis",
    "Okafor", "Rautenbach", "Delacroix", "Ngata", "Brennock", "Carrow",
    "Daventry", "Esterh\u00e1zy-Lund", "Farrowby", "Gr\u00f8nlund",
    "Hartigan", "Isaksen", "Jovanovi\u0107", "Kerslake", "Lemaire",
    "Moreau-Finch", "Novak", "O'Halloran", "Petrescu", "Quist",
    "Rosenthal-Ames", "Saarinen", "Trelawney", "Vel\u00e1zquez",
    "Wyndham", "B\u00e9rub\u00e9", "Fonseca", "Halvorsen",
]
AFFILIATIONS = [
    HOST_SCHOOL + ", " + HOST_UNIVERSITY + ", " + CITY,
    "Department of Management, University of Westmarch",
    "Faculty of Commerce, Tallis University",
    "Institut de gestion, Universit\u00e9 de Saint-Arl\u00e8s, France",
    "Wirtschaftsfakult\u00e4t, Universit\u00e4t Brenndorf, Germany",
    "Escuela de Negocios de Almarada, Spain",
    "Nordvik School of Economics, Norway",
    "Graduate School of Business, Kestrel Bay University",
    "Department of Organisational Behaviour, Ravensworth College",
    "Centre for Innovation Studies, Pellham Institute of Technology",
    "School of Business, University of Carrow Downs",
    "Faculty of Management, \u00d8stervang University, Denmark",
    "Instituto Superior de Gest\u00e3o de Corvela, Portugal",
    "Department of Information Systems, Marlow Heath University",
    "Ashby Research Centre for Work and Employment",
    "College of Business, Sierra Alta State University",
    "Facult\u00e9 des sciences de l'administration, Universit\u00e9 du "
    "Lac-Sainte-H\u00e9l\u00e8ne, Canada",
    "School of Management Studies, Tanekaha University",
]
JOURNALS = [
    "Journal of Organisational Inquiry", "Meridian Management Review",
    "Quarterly Review of Administrative Studies",
    "Strategic Organisation Letters",
    "International Journal of Adaptive Systems",
    "Work and Human Relations", "Journal of Enterprise and Venture Studies",
    "Review of Comparative Management", "Decision Processes Quarterly",
    "Technology and Organisation", "Journal of Applied Organisational "
    "Psychology", "Review of Industrial Economics and Strategy",
]
BOOK_PUBLISHERS = [
    "Harbour Press, Port Ardley", "Calloway & Finch, Westmarch",
    "Tallis University Press", "Brenndorf Verlag", "Kestrel Books",
    "Ravensworth Academic",
]

# --------------------------------------------------------------------------
# Topics: tracks of the conference with their vocabularies
# --------------------------------------------------------------------------

TOPICS = {}


def topic(key, track, day, concepts, outcomes, contexts, methods, keywords,
          claims, papers):
    TOPICS[key] = dict(key=key, track=track, day=day, concepts=concepts,
                       outcomes=outcomes, contexts=contexts, methods=methods,
                       keywords=keywords, claims=claims, papers=papers)


# papers: (title, category, special) ; special is "" or a marker used below
topic(
    "neural", "Neural Networks and Adaptive Systems in Management", 0,
    ["neural networks", "back-propagation learning", "the hidden layer",
     "connectionist models", "adaptive learning rules", "pattern recognition",
     "self-organising maps", "network weights", "genetic algorithms",
     "fuzzy rule bases", "the learning rate", "the training sample"],
    ["forecast accuracy", "bankruptcy prediction", "credit scoring",
     "classification accuracy", "managerial judgement", "decision quality"],
    ["retail banks", "insurance underwriters", "a regional electricity "
     "utility", "mutual fund managers", "commercial lenders",
     "a chain of caf\u00e9 franchises"],
    ["a three-layer feed-forward network", "ten-fold cross-validation",
     "a na\u00efve benchmark model", "multiple discriminant analysis",
     "logistic regression", "a hold-out sample"],
    ["neural networks", "machine learning", "forecasting", "bankruptcy",
     "credit scoring", "genetic algorithms", "decision support",
     "pattern recognition"],
    ["A neural network learns the mapping between inputs and outputs from "
     "examples rather than from rules specified in advance.",
     "Because the hidden layer can represent non-linear interactions, "
     "neural networks often outperform linear discriminant functions on "
     "noisy financial data {cite}.",
     "Over-fitting remains the main danger: a network with too many hidden "
     "units simply memorises the training sample.",
     "We stopped training when the error on the validation set began to "
     "rise, a practice known as early stopping.",
     "Managers are often reluctant to trust a {lq}black box{rq} whose "
     "reasoning cannot be inspected{dash}a problem that rule extraction "
     "techniques try to address.",
     "The learning rate and the momentum term were set to 0.1 and 0.9 "
     "respectively after a small grid search.",
     "Compared with a na\u00efve model that simply repeats last year's "
     "figure, the network reduced the mean absolute error by a third.",
     "Genetic algorithms were used to select the input variables, so that "
     "the network architecture itself became an object of learning.",
     "Self-organising maps place similar firms close together on a "
     "two-dimensional grid, which makes clusters visible to analysts.",
     "Neural networks should be seen as a complement to, not a "
     "replacement for, expert judgement."],
    [("Neural Networks and Bankruptcy Prediction: A Comparison with "
      "Discriminant Analysis", "competitive", ""),
     ("Learning to Forecast: Back-Propagation Networks in Retail Sales "
      "Planning", "competitive", ""),
     ("Na\u00efve Forecasts and \u201cSmart\u201d Networks: When Does "
      "Learning Pay?", "working", ""),
     ("Self-Organising Maps of Strategic Groups in the Insurance Industry",
      "competitive", ""),
     ("Genetic Algorithms and Neural Networks in Credit Scoring: A Hybrid "
      "Approach", "working", "")])

topic(
    "strategy", "Competitive Strategy", 0,
    ["competitive advantage", "resource heterogeneity", "competitive "
     "strategy", "strategic groups", "mobility barriers", "first-mover "
     "advantages", "competitive moves", "market commitment",
     "diversification strategy", "cost leadership", "product "
     "differentiation", "imitation barriers"],
    ["firm performance", "market share", "return on assets",
     "profitability", "survival", "competitive position"],
    ["regional banks", "regional airlines", "small software firms",
     "on-line retailers", "wine producers", "diversified groups in emerging "
     "markets"],
    ["pooled cross-sectional regression", "a panel of firm-year "
     "observations", "cluster analysis", "event-study methods",
     "structural equation modelling", "comparative case studies"],
    ["competitive strategy", "competitive advantage", "strategy",
     "resource-based view", "strategic groups", "industry structure",
     "performance", "diversification", "rivalry"],
    ["A competitive advantage is sustainable only when rivals cannot "
     "imitate the resources on which it rests.",
     "The resource-based view treats the firm as a bundle of "
     "heterogeneous and imperfectly mobile resources {cite}.",
     "Competitive moves invite responses, and the speed of response "
     "depends on how visible the move is to rivals.",
     "Firms within a strategic group follow similar strategies and are "
     "protected from outsiders by mobility barriers.",
     "A strategy of cost leadership requires tight control and scale, "
     "whereas differentiation depends on brand and innovation.",
     "Price cuts were matched within days, while new routes drew a "
     "response only after several months.",
     "Competitive strategy is as much about what a firm chooses not to do "
     "as about what it does.",
     "The first mover gains experience and customer loyalty but also "
     "bears the cost of educating the market.",
     "Diversification into unrelated businesses destroyed value in most "
     "of the groups we studied{dash}with two notable exceptions.",
     "Strategy, in this view, is a pattern in a stream of decisions rather "
     "than a plan fixed in advance."],
    [("Competitive Advantage and Resource Heterogeneity in Regional "
      "Banking", "competitive", ""),
     ("The Dynamics of Competitive Response: Price Moves among Regional "
      "Airlines", "competitive", ""),
     ("Strategy as Bricolage: Improvised Competitive Moves in Small "
      "Software Firms", "working", ""),
     ("First-Mover Advantages Revisited: Evidence from Electronic Commerce",
      "competitive", ""),
     ("Strategic Groups, Mobility Barriers and Performance in the Wine "
      "Industry", "competitive", ""),
     ("Diversification Strategy and Firm Performance in Emerging Markets",
      "working", "")])

topic(
    "alliances", "Strategic Alliances and Joint Ventures", 1,
    ["strategic alliances", "joint ventures", "inter-firm trust",
     "alliance governance", "partner selection", "equity alliances",
     "contractual safeguards", "learning races", "alliance portfolios",
     "relational capital", "opportunism", "alliance termination"],
    ["alliance performance", "knowledge acquisition", "innovation output",
     "partner satisfaction", "alliance stability", "joint value creation"],
    ["biotechnology firms", "automotive suppliers", "international joint "
     "ventures", "airline code-share partners", "research consortia",
     "telecommunications carriers"],
    ["an event-history analysis", "hazard-rate models", "paired interviews "
     "with both partners", "a postal survey of alliance managers",
     "negative binomial regression", "network analysis"],
    ["strategic alliances", "alliances", "joint ventures", "trust",
     "governance", "inter-organisational learning", "partnerships",
     "transaction costs", "networks"],
    ["Strategic alliances allow firms to reach resources they could not "
     "build alone within a reasonable time.",
     "Trust reduces the need for formal control, yet alliances that rely "
     "on trust alone are vulnerable to opportunism {cite}.",
     "Equity joint ventures align the partners' incentives more closely "
     "than contractual alliances do.",
     "When each partner tries to learn faster than the other, the alliance "
     "becomes a learning race that usually ends in dissolution.",
     "Prior ties between the partners were the single strongest predictor "
     "of alliance stability.",
     "Alliance managers described trust as something {lq}earned in small "
     "steps{rq}, not granted at the outset.",
     "Firms with larger alliance portfolios filed more patents, but the "
     "effect levelled off beyond eight partners.",
     "Contractual safeguards and relational trust acted as complements "
     "rather than substitutes in our data.",
     "The hazard of termination was highest in the second and third years "
     "of an alliance.",
     "Cultural distance between the partners made alliances harder to "
     "manage but not less likely to succeed."],
    [("Trust and Control in International Strategic Alliances",
      "competitive", "large"),
     ("Learning Races in Joint Ventures: Who Learns Faster and Why?",
      "competitive", ""),
     ("Alliance Portfolios and Innovation in Biotechnology Firms",
      "competitive", ""),
     ("Governance Choice in Research Alliances: Equity versus Contract",
      "working", ""),
     ("The Dissolution of Strategic Alliances: An Event-History Analysis",
      "competitive", "")])

topic(
    "leadership", "Leadership", 1,
    ["transformational leadership", "transactional leadership",
     "charismatic leadership", "leader-member exchange", "leadership "
     "succession", "follower commitment", "leadership style",
     "shared leadership", "empowerment", "laissez-faire leadership",
     "the leader's vision", "servant leadership"],
    ["team performance", "follower commitment", "job satisfaction",
     "strategic change", "unit effectiveness", "extra effort"],
    ["hospital wards", "family firms", "virtual teams", "public schools",
     "engineering project teams", "municipal departments"],
    ["a multifactor leadership questionnaire", "hierarchical linear "
     "modelling", "matched leader and follower surveys", "a field "
     "experiment", "critical-incident interviews", "a longitudinal design"],
    ["leadership", "transformational leadership", "followers",
     "charisma", "succession", "teams", "gender", "motivation",
     "commitment"],
    ["Transformational leaders raise followers' awareness of collective "
     "goals and encourage them to look beyond self-interest {cite}.",
     "Leadership is a relationship, not a property of the leader alone.",
     "Ward sisters who were rated high on individualised consideration led "
     "teams with lower absenteeism.",
     "Charisma at a distance depends on symbols and stories rather than on "
     "day-to-day contact.",
     "In family firms, leadership succession is often delayed until the "
     "founder's health forces the issue.",
     "Women leaders in our sample were rated as more transformational by "
     "their followers, although self-ratings showed no difference.",
     "Laissez-faire leadership was consistently associated with the "
     "lowest levels of extra effort.",
     "Leadership in virtual teams rested on the prompt, reliable handling "
     "of electronic messages{dash}what one member called {lq}leading by "
     "reply{rq}.",
     "Shared leadership emerged where tasks were interdependent and "
     "expertise was spread across the team.",
     "The paradox of leadership is that it must provide both stability and "
     "change."],
    [("Transformational Leadership and Team Performance in Hospital Wards",
      "competitive", ""),
     ("Leadership Succession and Strategic Change in Family Firms",
      "competitive", "latin1"),
     ("Gender, Leadership Style and Follower Commitment: A Field Study",
      "competitive", ""),
     ("Charisma at a Distance: Leadership in Virtual Teams", "working", ""),
     ("Leadership, Learning and the Management of Paradox", "working", "")])

topic(
    "learning", "Organisational Learning and Knowledge", 1,
    ["organisational learning", "absorptive capacity", "knowledge transfer",
     "organisational memory", "communities of practice", "tacit knowledge",
     "boundary objects", "routines", "exploration", "exploitation",
     "unlearning", "double-loop learning"],
    ["innovation", "learning speed", "subsidiary performance",
     "project success", "knowledge retention", "adaptive capacity"],
    ["foreign subsidiaries", "engineering firms", "project-based "
     "organisations", "new ventures", "downsized manufacturers",
     "a consulting firm"],
    ["ethnographic observation", "a comparative case design", "social "
     "network analysis", "a survey of subsidiary managers",
     "archival analysis of project records", "simulation"],
    ["organisational learning", "learning", "knowledge management",
     "absorptive capacity", "tacit knowledge", "routines",
     "communities of practice", "innovation", "memory"],
    ["Organisational learning is more than the sum of individual learning; "
     "it is stored in routines, documents and shared beliefs {cite}.",
     "A subsidiary's absorptive capacity depends on its prior related "
     "knowledge and on the intensity of its own research effort.",
     "Tacit knowledge travels with people, which is why transfers between "
     "project teams so often fail when staff are reassigned.",
     "Boundary objects{dash}drawings, prototypes, schedules{dash}let "
     "groups with different expertise coordinate without full agreement.",
     "After downsizing, much of what the organisation {lq}knew{rq} "
     "walked out of the door with the people who left.",
     "Exploitation of existing competences yields reliable returns in the "
     "short run but can crowd out exploration.",
     "Communities of practice form around shared problems rather than "
     "formal reporting lines.",
     "Double-loop learning questions the governing assumptions behind a "
     "routine, not merely its execution.",
     "Learning speed was highest in ventures whose founders had worked "
     "together before.",
     "Unlearning is rarely deliberate; old routines fade when the "
     "conditions that sustained them disappear."],
    [("Organisational Learning and the Absorptive Capacity of "
      "Subsidiaries", "competitive", ""),
     ("Knowledge Transfer across Project Teams: The Role of Boundary "
      "Objects", "competitive", ""),
     ("Unlearning Routines: Organisational Memory after Downsizing",
      "working", ""),
     ("Communities of Practice and Informal Learning in Engineering Firms",
      "competitive", ""),
     ("Exploration, Exploitation and the Speed of Learning in New Ventures",
      "working", "")])

topic(
    "it", "Information Technology and Organisational Change", 2,
    ["intranets", "groupware", "electronic commerce", "electronic markets",
     "enterprise systems", "business process reengineering", "electronic "
     "mail", "the World Wide Web", "information systems planning",
     "the Year 2000 problem", "workflow systems", "electronic data "
     "interchange"],
    ["work practices", "coordination costs", "organisational change",
     "user acceptance", "information sharing", "process performance"],
    ["professional service firms", "a national insurer", "public "
     "agencies", "wholesale distributors", "a university administration",
     "manufacturing firms"],
    ["a longitudinal field study", "structured interviews",
     "a technology acceptance survey", "content analysis of project "
     "documents", "participant observation", "a cross-case comparison"],
    ["information technology", "intranet", "groupware",
     "electronic commerce", "reengineering", "enterprise systems",
     "organisational change", "Year 2000", "coordination"],
    ["Information technology does not determine organisational change; "
     "it is appropriated by users in ways designers rarely anticipate "
     "{cite}.",
     "Intranets promised to flatten access to information, yet in practice "
     "departments guarded their pages as jealously as their budgets.",
     "Groupware was adopted fastest where it fitted existing routines of "
     "document sharing.",
     "Electronic markets lower search costs, which may squeeze out "
     "intermediaries{dash}or create new ones.",
     "The rhetoric of reengineering promised radical change, but most "
     "projects delivered incremental improvement.",
     "Users described the new system as {lq}a colleague who never "
     "forgets{rq}, but also as one who never forgives.",
     "The Year 2000 problem turned a technical defect into an "
     "organisational crisis with a fixed deadline.",
     "Enterprise systems embed a model of the business that may clash "
     "with local practice.",
     "Electronic mail increased the volume of communication without "
     "reducing the number of meetings.",
     "Coordination costs fell most sharply for routine transactions and "
     "hardly at all for exceptions."],
    [("Intranets and the Redistribution of Organisational Knowledge",
      "competitive", ""),
     ("Groupware Adoption and Work Practices in Professional Service Firms",
      "competitive", ""),
     ("Electronic Markets, Intermediaries and the Boundaries of the Firm",
      "working", ""),
     ("The Year 2000 Problem as an Organisational Crisis", "working",
      "short"),
     ("Enterprise Systems and the Rhetoric of Business Process "
      "Reengineering", "competitive", "")])

topic(
    "hrm", "Human Resources and Work Organisation", 2,
    ["high-commitment work practices", "psychological contracts",
     "self-managing teams", "pay for performance", "intrinsic motivation",
     "career mobility", "employee involvement", "training investment",
     "job security", "performance appraisal", "organisational commitment",
     "flatter hierarchies"],
    ["employee turnover", "job satisfaction", "productivity",
     "organisational commitment", "absenteeism", "career progression"],
    ["hotels and restaurants", "public servants", "a steel mill",
     "call centres", "middle managers", "nursing staff"],
    ["a matched employer-employee survey", "a quasi-experimental design",
     "multilevel analysis", "semi-structured interviews",
     "personnel records", "a three-wave panel"],
    ["human resource management", "commitment", "teams", "motivation",
     "turnover", "careers", "psychological contract", "pay",
     "work organisation"],
    ["Bundles of high-commitment practices predicted lower turnover better "
     "than any single practice {cite}.",
     "A psychological contract is breached when employees believe the "
     "organisation has failed to keep its promises.",
     "Self-managing teams replaced supervisory control with concertive "
     "control exercised by peers.",
     "Pay for performance can crowd out intrinsic motivation when the "
     "work is itself rewarding.",
     "In flatter organisations, careers move sideways more often than "
     "upwards.",
     "Restructuring left survivors with heavier workloads and a sense "
     "that {lq}nobody is safe{rq}.",
     "Training investment paid off only where employees had the discretion "
     "to use their new skills.",
     "Absenteeism fell by a fifth in the year after teams were introduced.",
     "Performance appraisal was experienced as a ritual by most "
     "respondents{dash}necessary, but rarely useful.",
     "Job security remained the most valued element of the employment "
     "relationship."],
    [("High-Commitment Work Practices and Employee Turnover", "competitive",
      ""),
     ("Psychological Contracts in Times of Restructuring", "competitive",
      ""),
     ("Self-Managing Teams and the Control of Work: An Ethnography",
      "working", ""),
     ("Pay for Performance and Intrinsic Motivation among Public Servants",
      "competitive", ""),
     ("Career Mobility of Managers in Flatter Organisations", "working",
      "")])

topic(
    "entrepreneurship", "Entrepreneurship and Small Firms", 2,
    ["opportunity recognition", "prior knowledge", "social networks",
     "venture financing", "informal investors", "growth aspirations",
     "new firm survival", "founding teams", "regional clusters",
     "bootstrapping", "entrepreneurial orientation", "start-up capital"],
    ["venture growth", "firm survival", "access to finance",
     "opportunity identification", "sales growth", "employment growth"],
    ["technology entrepreneurs", "small business owners", "new firms in a "
     "regional economy", "caf\u00e9 and restaurant owners",
     "university spin-offs", "family-owned retailers"],
    ["a cohort study of new registrations", "Cox regression",
     "in-depth interviews with founders", "a telephone survey",
     "a longitudinal panel", "network mapping"],
    ["entrepreneurship", "small firms", "new ventures", "networks",
     "venture capital", "growth", "survival", "opportunity recognition",
     "regional economy"],
    ["Entrepreneurs recognise opportunities that fit the knowledge they "
     "already hold {cite}.",
     "Strong ties supply trust and emotional support; weak ties supply "
     "information the founder does not already have.",
     "Most founders financed their ventures from savings, family and "
     "{lq}bootstrapping{rq} rather than from formal investors.",
     "Deals with informal investors were often struck over coffee in the "
     "same two caf\u00e9s near the harbour.",
     "New firms with founding teams survived longer than those started by "
     "a single founder.",
     "Growth aspirations were modest: most owners wanted a comfortable "
     "living, not a large company.",
     "The liability of newness was most pronounced in the first three "
     "years after founding.",
     "Regional clusters offered a pool of skilled labour and a dense "
     "web of informal advice.",
     "Entrepreneurial orientation combines innovativeness, proactiveness "
     "and a willingness to take risks.",
     "Owners who had worked in the same industry before founding grew "
     "faster{dash}but not by much."],
    [("Opportunity Recognition and Prior Knowledge among Technology "
      "Entrepreneurs", "competitive", ""),
     ("Social Networks and the Survival of New Firms", "competitive", ""),
     ("Caf\u00e9 Society: Informal Networks and Venture Financing in a "
      "Regional Economy", "working", "cp1252"),
     ("Growth Aspirations of Small Business Owners: A Longitudinal Study",
      "competitive", "")])

topic(
    "international", "International and Comparative Management", 3,
    ["cultural distance", "entry mode choice", "expatriate adjustment",
     "headquarters control", "subsidiary autonomy", "local "
     "responsiveness", "global integration", "control mechanisms",
     "psychic distance", "knowledge flows", "country-of-origin effects",
     "socialisation of managers"],
    ["subsidiary performance", "expatriate success", "entry mode",
     "local adaptation", "joint venture performance", "market expansion"],
    ["Nordic manufacturers", "foreign subsidiaries", "multinational "
     "corporations", "Latin American joint ventures", "firms entering "
     "Central Europe", "S\u00e3o Paulo and Z\u00fcrich subsidiaries"],
    ["a multinomial logit model", "a survey of expatriates and their "
     "spouses", "paired headquarters-subsidiary questionnaires",
     "comparative case studies", "archival data on foreign entries",
     "structural equation modelling"],
    ["international management", "cultural distance", "entry mode",
     "expatriates", "multinational corporations", "subsidiaries",
     "control", "joint ventures", "cross-cultural"],
    ["Firms entering culturally distant markets preferred joint ventures "
     "to wholly owned subsidiaries {cite}.",
     "Expatriate adjustment depended as much on the spouse's adjustment "
     "as on the manager's own.",
     "Headquarters relied on output control for distant subsidiaries and "
     "on personal control for close ones.",
     "Subsidiaries with valuable local knowledge gained autonomy, but "
     "also attracted more scrutiny.",
     "The tension between global integration and local responsiveness "
     "cannot be resolved once and for all.",
     "Socialisation of managers through rotation and training created "
     "a shared {lq}corporate culture{rq} that substituted for rules.",
     "Psychic distance, not geographic distance, shaped the order in "
     "which markets were entered.",
     "Managers in the S\u00e3o Paulo and Z\u00fcrich subsidiaries "
     "described headquarters in strikingly similar terms.",
     "Knowledge flowed from subsidiaries to headquarters far less often "
     "than the reverse.",
     "Country-of-origin effects persisted even in the most global of the "
     "firms studied."],
    [("Cultural Distance and Entry Mode Choice: Evidence from Nordic Firms",
      "competitive", "latin1"),
     ("Expatriate Adjustment and the Performance of Foreign Subsidiaries",
      "competitive", ""),
     ("Headquarters\u2013Subsidiary Relations in Multinational "
      "Corporations", "working", ""),
     ("Managing across Borders: Control Mechanisms in Latin American Joint "
      "Ventures", "competitive", "")])

topic(
    "decision", "Quality, Decisions and Simulation", 3,
    ["total quality management", "escalation of commitment",
     "rugged fitness landscapes", "benchmarking", "imitation",
     "bounded rationality", "sunk costs", "agent-based simulation",
     "the diffusion of practices", "search behaviour", "aspiration levels",
     "continuous improvement"],
    ["organisational performance", "decision quality", "adaptation",
     "project continuation", "adoption rates", "quality outcomes"],
    ["manufacturing plants", "software projects", "simulated "
     "organisations", "hospitals", "public utilities",
     "service firms"],
    ["a meta-analysis", "a laboratory experiment", "computer simulation",
     "a vignette study", "diffusion models", "case histories"],
    ["quality management", "decision making", "escalation", "simulation",
     "benchmarking", "diffusion", "adaptation", "bounded rationality",
     "complexity"],
    ["Decision makers escalate their commitment to a failing course of "
     "action when they feel personally responsible for it {cite}.",
     "Total quality management improved performance only where it was "
     "implemented as a system rather than as a set of slogans.",
     "On a rugged landscape, local search leads organisations to the "
     "nearest peak, which is rarely the highest.",
     "Benchmarking encourages imitation of visible practices while the "
     "invisible ones that make them work are left behind.",
     "Sunk costs should be irrelevant to the decision to continue, yet "
     "they weighed heavily in every project we observed.",
     "The simulated organisations adapted faster when their units were "
     "loosely coupled.",
     "Practices diffused first for efficiency reasons and later for "
     "legitimacy{dash}a two-stage pattern familiar from earlier studies.",
     "Aspiration levels rose after success and fell only slowly after "
     "failure.",
     "Continuous improvement relies on many small experiments rather than "
     "on a single {lq}big bet{rq}.",
     "Bounded rationality is not a defect to be corrected but the "
     "condition under which all organisations decide."],
    [("Total Quality Management and Organisational Performance: A "
      "Meta-Analysis", "competitive", ""),
     ("Escalation of Commitment in Project Decisions", "competitive", ""),
     ("Simulating Organisational Adaptation on Rugged Landscapes",
      "working", "large"),
     ("Benchmarking, Imitation and the Diffusion of Management Practices",
      "working", "")])

TOPIC_ORDER = ["strategy", "neural", "alliances", "leadership", "learning",
               "it", "hrm", "entrepreneurship", "international", "decision"]

# --------------------------------------------------------------------------
# Sentence templates by section kind
# --------------------------------------------------------------------------

T_INTRO = [
    "Over the past decade, {A} {A_has} attracted growing attention from "
    "researchers and practising managers alike {cite}.",
    "Despite this interest, we still know surprisingly little about how {A} "
    "shape{A_s} {O} in {X}.",
    "This paper addresses that gap by examining the relationship between "
    "{A} and {O}.",
    "Early work treated {A} largely as a given and concentrated instead on "
    "{B} {cite}.",
    "The question matters because {O} remain{O_s} one of the central concerns "
    "of managers in {X}.",
    "We argue that {A} and {B} are best understood as complementary rather "
    "than competing explanations of {O}.",
    "Our contribution is threefold: we clarify the concept of {A}, we "
    "propose a model linking it to {O}, and we examine that model with data "
    "from {X}.",
    "Practitioners have embraced {A} with an enthusiasm that has run well "
    "ahead of the evidence.",
    "The popular press has described {A} as a {lq}revolution{rq}; the "
    "research record is more sober.",
    "Recent changes in {X} offer an unusual opportunity to observe {A} in "
    "the making.",
    "Much of what is known about {A} comes from large firms in stable "
    "industries, which limits what we can say about {X}.",
    "In this study we take a different route and look at {A} from the "
    "point of view of those most directly affected.",
]
T_THEORY = [
    "The literature on {A} can be traced to two broad traditions {cite}.",
    "One tradition emphasises {B}, whereas the other stresses the role of "
    "{A} in shaping {O}.",
    "{citen} argued that {A} contribute{A_s} to {O} only under certain "
    "conditions.",
    "Subsequent studies have extended this argument to {X} {cite}.",
    "A recurring criticism is that much of this work relies on "
    "cross-sectional data and therefore cannot establish the direction of "
    "causality.",
    "From a behavioural perspective, {A} reflect{A_s} the bounded rationality "
    "of decision makers who must act on incomplete information.",
    "Institutional theorists, by contrast, view {A} as a response to "
    "pressures for legitimacy rather than efficiency {cite}.",
    "Taken together, these studies suggest that the effect of {A} on {O} "
    "is contingent on {B}.",
    "{citen} found a positive association between {A} and {O}, but the "
    "effect disappeared once firm size was controlled for.",
    "Transaction cost reasoning offers a third lens, in which {A} {A_is} chosen "
    "to economise on the costs of coordination.",
    "The concept of {A} has been defined in at least a dozen ways, and "
    "the definitions are not always compatible.",
    "We follow {citen} in defining {A} as a set of practices rather than "
    "as an attitude.",
    "Evolutionary accounts stress that {A} {A_is} the outcome of variation, "
    "selection and retention over long periods {cite}.",
    "Critics have warned against treating {A} as a universal remedy; "
    "what works in one setting may fail in another.",
]
T_HYPO = [
    "{Acap} {A_is} positively associated with {O}.",
    "The relationship between {A} and {O} is stronger when {B} {B_is} high.",
    "{Bcap} {B_is} negatively associated with {O}.",
    "{Acap} mediate{A_s} the effect of {B} on {O}.",
    "The effect of {A} on {O} is weaker in {X} than in other settings.",
]
T_METHOD = [
    "The data were collected between {month1} and {month2} 1997 from "
    "{N} respondents in {X}.",
    "We used {M} to analyse the data.",
    "The questionnaire was pre-tested with {n2} managers and revised in the "
    "light of their comments.",
    "The response rate was {pct} per cent, which compares favourably with "
    "similar surveys {cite}.",
    "{Acap} {A_was} measured with a {k}-item scale adapted from {citen} "
    "(Cronbach's \u03b1 = 0.{aa}).",
    "{Ocap} {O_was} measured over the three years following the survey, to "
    "reduce the risk of reverse causality.",
    "To check for non-response bias, we compared early and late respondents "
    "on the key variables and found no significant differences.",
    "Control variables included organisational size, age and industry.",
    "All interviews were tape-recorded, transcribed and coded "
    "independently by two of the authors.",
    "Disagreements between the coders were resolved by discussion; initial "
    "agreement was {pct} per cent.",
    "We complemented the survey with {M} to capture aspects of {A} that "
    "questionnaires miss.",
    "Because the sample was drawn from {X}, we weighted the observations to "
    "reflect the population of {N2} organisations.",
    "Common-method variance was assessed with Harman's single-factor test; "
    "no single factor accounted for the majority of the covariance.",
    "The final sample comprised {N} cases with complete data on all "
    "variables.",
]
T_RESULTS = [
    "Table {t} reports descriptive statistics and correlations.",
    "As predicted, {A} had a significant positive effect on {O} "
    "(\u03b2 = 0.{bb}, p < 0.01).",
    "Contrary to our expectations, the interaction between {A} and {B} was "
    "not significant (p > 0.10).",
    "The full model explained {pct} per cent of the variance in {O}.",
    "These results were robust to alternative models, including "
    "{M}.",
    "The effect of {B} was smaller, but remained significant at the five "
    "per cent level.",
    "Respondents in {X} reported higher levels of {A} than the rest of the "
    "sample.",
    "The correlation between {A} and {B} was moderate (r = 0.{rr}), which "
    "suggests that the two constructs are related but distinct.",
    "Figure {t} shows how {O} changed over the period of observation.",
    "Splitting the sample at the median of {B} revealed a clear contingency "
    "effect.",
    "One respondent summed up the mood: {lq}we knew what had to be done, "
    "but nobody wanted to be first{rq}.",
    "The pattern was strongest among the larger organisations and weakest "
    "among the smallest.",
    "When {B} {B_was} entered into the model, the coefficient of {A} fell by "
    "roughly a third.",
    "The results for {O} mirror those reported by {citen}.",
]
T_DISCUSS = [
    "Our findings suggest that {A} matter{A_s} more for {O} than the earlier "
    "literature implied.",
    "For managers, the results imply that investments in {A} should be "
    "accompanied by attention to {B}.",
    "Several limitations should be noted.",
    "First, the sample is drawn from {X}, and the findings may not "
    "generalise to other settings.",
    "Second, our measure of {O} is a proxy, and a better measure might "
    "reveal stronger or weaker effects.",
    "Future research could examine how {A} evolve{A_s} over time, for example "
    "through longitudinal case studies.",
    "The study also has implications for theory: it shows that {A} cannot "
    "be understood without reference to {B}.",
    "A fruitful line of inquiry would compare {X} with settings in which "
    "{B} {B_is} largely absent.",
    "These conclusions are necessarily tentative, but they point to the "
    "value of studying {A} in context.",
    "We hope that the framework proposed here will help researchers ask "
    "sharper questions about {A}.",
    "Policy makers, too, may draw lessons from the experience of {X}.",
    "In short, {A} {A_is} neither a panacea nor a fad, but a practice whose "
    "value depends on how it is used.",
]
T_NARRATIVE = [
    "In one of the {X} we visited, a senior manager described {A} as "
    "{lq}the thing everybody talks about and nobody measures{rq}.",
    "A finance director put it bluntly: {lq}we pay for {A}, but we are "
    "judged on {O}{rq}.",
    "The board minutes of {month1} 1996 record a long debate about {B}, "
    "but not a single reference to {A}.",
    "Two of the {X} abandoned {A} within a year; both cited the cost of "
    "{B} as the main reason.",
    "Interviewees rarely used the academic vocabulary of {A}; they spoke "
    "instead of {lq}how things are done here{rq}.",
    "The contrast between the two largest cases is instructive{dash}one "
    "treated {A} as a project, the other as a way of working.",
    "Several respondents wrote comments in the margin of the "
    "questionnaire, most of them about {B}.",
    "The pilot study in {X} suggested that {O} respond{O_s} to {A} only after a "
    "delay of several months.",
    "A manager with long experience in {X} warned us that {lq}the numbers "
    "never tell the whole story{rq}.",
    "During the observation period, three organisations changed their "
    "chief executive, which allowed us to see {A} under new leadership.",
    "Field notes from the second visit describe a meeting in which {B} {B_was} "
    "discussed for two hours and {A} for five minutes.",
    "The same pattern appeared in the archival data, although less "
    "sharply than in the interviews.",
    "One small organisation{dash}a caf\u00e9 owned by three "
    "partners{dash}had developed its own informal version of {A}.",
    "What looked like resistance to {A} often turned out, on closer "
    "inspection, to be a reasonable concern about {O}.",
    "We asked respondents to rank the importance of {A}, {B} and {O}; the "
    "rankings differed sharply between senior and junior staff.",
    "Visits to {X} in {month2} confirmed the picture that emerged from the "
    "survey.",
]
CONNECTORS = ["Moreover, ", "In addition, ", "However, ", "Indeed, ",
              "At the same time, ", "Not surprisingly, ", "By contrast, ",
              "Nevertheless, ", "Similarly, ", "In practice, "]
LOWER_OK = {"The", "This", "These", "We", "Our", "A", "An", "In", "Such",
            "Most", "Many", "Because", "When", "Managers", "Firms", "Users",
            "After", "Compared", "Over", "Owners", "Women", "Decision"}
MONTHS = ["January", "February", "March", "April", "May", "June", "July",
          "August", "September", "October", "November", "December"]

SECTION_PLANS = [
    [("Introduction", "intro"), ("Theoretical Background", "theory"),
     ("Hypotheses", "hypo"), ("Data and Method", "method"),
     ("Results", "results"), ("Discussion and Conclusions", "discuss")],
    [("Introduction", "intro"), ("Literature Review", "theory"),
     ("A Conceptual Framework", "theory"), ("Implications", "discuss")],
    [("Introduction", "intro"), ("Research Setting", "method"),
     ("Findings", "results"), ("Discussion", "discuss"),
     ("Conclusion", "discuss")],
    [("Introduction", "intro"), ("Prior Research", "theory"),
     ("Method", "method"), ("Results", "results"),
     ("Conclusions", "discuss")],
]
KIND_TEMPLATES = {"intro": T_INTRO, "theory": T_THEORY, "hypo": T_THEORY,
                  "method": T_METHOD, "results": T_RESULTS,
                  "discuss": T_DISCUSS}


def cap(s):
    return s[0].upper() + s[1:] if s else s


def plural(phrase):
    """Whether a noun phrase takes a plural verb."""
    head = phrase.split(" of ")[0].split()[-1]
    return head.endswith("s") and not head.endswith("ss")


def agree(prefix, phrase):
    """Verb forms agreeing with phrase, keyed by prefix (A, B or O)."""
    pl = plural(phrase)
    return {prefix + "_is": "are" if pl else "is",
            prefix + "_has": "have" if pl else "has",
            prefix + "_was": "were" if pl else "was",
            prefix + "_does": "do" if pl else "does",
            prefix + "_s": "" if pl else "s"}


class Style:
    """Typographic habits of one paper."""

    def __init__(self, kind):
        self.kind = kind  # "typo", "ascii" or "entity"
        if kind == "ascii":
            self.lq, self.rq, self.dash, self.ndash = '"', '"', " -- ", "-"
        else:
            self.lq, self.rq = "\u201c", "\u201d"
            self.dash, self.ndash = "\u2014", "\u2013"

    def esc(self, text):
        """Escape plain text for HTML in the paper's habits."""
        out = html.escape(text, quote=False)
        if self.kind == "entity":
            out = (out.replace("\u2014", "&#8212;").replace("\u2013", "&#8211;")
                   .replace("\u201c", "&#8220;").replace("\u201d", "&#8221;")
                   .replace("\u2019", "&rsquo;").replace("\u00e9", "&eacute;")
                   .replace("\u00ef", "&iuml;").replace("\u00fc", "&uuml;")
                   .replace("\u03b1", "&alpha;").replace("\u03b2", "&beta;"))
        return out


class Paper:
    pass


def person_name(rng, used, force_accent=False, others=()):
    while True:
        f = rng.choice(FIRST)
        s = rng.choice(SURNAMES)
        name = f + " " + s
        if force_accent and all(ord(c) < 128 for c in name):
            continue
        if any(o.split(" ", 1)[0] == f or o.endswith(" " + s)
               for o in others):
            continue
        if name not in used:
            used.add(name)
            return name


def make_references(rng, p, n):
    refs = []
    surnames_used = set()
    p.initials = {}
    tp = p.topic
    for i in range(n):
        k = rng.choice([1, 1, 2, 2, 3])
        names = []
        for _ in range(k):
            s = rng.choice(SURNAMES)
            while s in names:
                s = rng.choice(SURNAMES)
            names.append(s)
        surnames_used.update(names)
        year = rng.randint(1972, 1998)
        a = rng.choice(tp["concepts"])
        o = rng.choice(tp["outcomes"])
        x = rng.choice(tp["contexts"])
        kind = rng.random()
        if kind < 0.7:
            title = rng.choice([
                "{A} and {O}: evidence from {X}",
                "The effect of {A} on {O}",
                "Rethinking {A}",
                "{A}, {B} and the problem of {O}",
                "When {A_does} {A} improve {O}? A study of {X}",
                "Toward a theory of {A}",
            ]).format(A=a, B=rng.choice(tp["concepts"]), O=o, X=x,
                      **agree("A", a))
            first = rng.randint(1, 400)
            where = "<i>%s</i>, %d(%d), %d{ndash}%d." % (
                html.escape(rng.choice(JOURNALS)), rng.randint(3, 43),
                rng.randint(1, 4), first, first + rng.randint(8, 30))
        else:
            title = rng.choice([
                "<i>{A}: a managerial perspective</i>",
                "<i>Organisations and {a}</i>",
                "<i>Understanding {O}</i>",
            ]).format(A=cap(a), a=a, O=o)
            where = html.escape(rng.choice(BOOK_PUBLISHERS)) + "."
        initials = [p.initials.setdefault(s, rng.choice(
            "ABCDEFGHJKLMNPRSTW") + ".") for s in names]
        author_txt = ", ".join("%s, %s" % (s, ini)
                               for s, ini in zip(names, initials))
        if k > 1:
            parts = ["%s, %s" % (s, ini) for s, ini in zip(names, initials)]
            author_txt = ", ".join(parts[:-1]) + " & " + parts[-1]
        refs.append(dict(names=names, year=year, author=author_txt,
                         title=cap(title) if not title.startswith("<")
                         else title, where=where))
    refs.sort(key=lambda r: (r["names"][0], r["year"]))
    return refs


def cite_text(ref, narrative):
    n = ref["names"]
    if len(n) == 1:
        who = n[0]
    elif len(n) == 2:
        who = n[0] + " & " + n[1] if not narrative else n[0] + " and " + n[1]
    else:
        who = n[0] + " et al."
    if narrative:
        return "%s (%d)" % (who, ref["year"])
    return "(%s, %d)" % (who, ref["year"])


def fill(rng, p, template, extra=None):
    tp = p.topic
    a = rng.choice(tp["concepts"])
    b = rng.choice([c for c in tp["concepts"] if c != a])
    o = rng.choice(tp["outcomes"])
    st = p.style
    m1 = rng.randint(0, 7)
    vals = dict(
        A=a, B=b, Acap=cap(a), Bcap=cap(b), O=o, Ocap=cap(o),
        X=rng.choice(tp["contexts"]), M=rng.choice(tp["methods"]),
        cite=cite_text(rng.choice(p.refs), False),
        citen=cite_text(rng.choice(p.refs), True),
        N=rng.randint(48, 640), N2=rng.randint(700, 4200),
        n2=rng.randint(6, 24), pct=rng.randint(21, 68), k=rng.randint(3, 9),
        aa=rng.randint(71, 93), bb=rng.randint(12, 58), rr=rng.randint(21, 49),
        t=rng.randint(1, 3), month1=MONTHS[m1],
        month2=MONTHS[m1 + rng.randint(2, 4)],
        lq=st.lq, rq=st.rq, dash=st.dash, ndash=st.ndash)
    vals.update(agree("A", a))
    vals.update(agree("B", b))
    vals.update(agree("O", o))
    if extra:
        vals.update(extra)
    return template.format(**vals)


def pick_template(rng, p, pool, avoid):
    """A template of pool, preferring those the paper has used least."""
    choices = [t for t in pool if t not in avoid] or pool
    least = min(p.used.get(t, 0) for t in choices)
    choices = [t for t in choices if p.used.get(t, 0) <= least + 1]
    t = rng.choice(choices)
    p.used[t] = p.used.get(t, 0) + 1
    avoid.add(t)
    return t


def sentence(rng, p, kind, avoid, first=False):
    roll = rng.random()
    if roll < 0.26:
        s = fill(rng, p, pick_template(rng, p, p.topic["claims"], avoid))
    elif roll < 0.40 and kind != "hypo":
        s = fill(rng, p, pick_template(rng, p, T_NARRATIVE, avoid))
    else:
        s = fill(rng, p, pick_template(rng, p, KIND_TEMPLATES[kind], avoid))
    if not first and rng.random() < 0.18 and s.split(" ", 1)[0] in LOWER_OK:
        s = rng.choice(CONNECTORS) + s[0].lower() + s[1:]
    return s


def paragraph(rng, p, kind, n=None):
    if n is None:
        n = rng.randint(4, 7)
    sents = []
    avoid = set()
    while len(sents) < n:
        s = sentence(rng, p, kind, avoid, first=not sents)
        if s not in sents:
            sents.append(s)
    text = p.style.esc(" ".join(sents))
    # emphasise one of the paper's concepts now and then
    if rng.random() < 0.35:
        for c in rng.sample(p.topic["concepts"], len(p.topic["concepts"])):
            ec = p.style.esc(c)
            i = text.find(" " + ec + " ")
            if i >= 0:
                tag = rng.choice(["i", "em", "b"])
                text = (text[:i + 1] + "<%s>%s</%s>" % (tag, ec, tag)
                        + text[i + 1 + len(ec):])
                break
    return "<p>" + text + "</p>"


def data_table(rng, p, number):
    tp = p.topic
    variables = rng.sample(tp["concepts"], 3) + [rng.choice(tp["outcomes"])]
    rows = ["<table class=\"data\">",
            "<caption>Table %d. Means, standard deviations and correlations "
            "(n = %d)</caption>" % (number, rng.randint(60, 600)),
            "<tr><th>Variable</th><th>Mean</th><th>s.d.</th><th>1</th>"
            "<th>2</th><th>3</th></tr>"]
    for i, v in enumerate(variables):
        cells = ["<td>%d. %s</td>" % (i + 1, p.style.esc(cap(v))),
                 "<td>%.2f</td>" % rng.uniform(1.5, 5.5),
                 "<td>%.2f</td>" % rng.uniform(0.4, 1.4)]
        for j in range(3):
            if j < i:
                cells.append("<td>%.2f</td>" % rng.uniform(-0.35, 0.6))
            else:
                cells.append("<td></td>")
        rows.append("<tr>" + "".join(cells) + "</tr>")
    rows.append("</table>")
    rows.append("<p><i>Note:</i> correlations above |0.15| are significant "
                "at p &lt; 0.05 (two-tailed).</p>")
    return "\n".join(rows)


def build_sections(rng, p, target):
    plan = rng.choice(SECTION_PLANS)
    if p.category == "working" and rng.random() < 0.5:
        plan = SECTION_PLANS[1]
    out = []
    overhead = 1500 + 175 * len(p.refs)
    n_par = max(len(plan), int((target - overhead) / 640))
    weights = {"intro": 1.0, "theory": 1.4, "hypo": 0.5, "method": 1.0,
               "results": 1.4, "discuss": 1.0}
    total_w = sum(weights[k] for _, k in plan)
    table_no = 1
    for si, (heading, kind) in enumerate(plan):
        out.append("<h2>%d. %s</h2>" % (si + 1, heading))
        count = max(1, round(n_par * weights[kind] / total_w))
        if kind == "hypo":
            items = []
            for h in rng.sample(T_HYPO, 3):
                items.append("<li><i>Hypothesis %d.</i> %s</li>" % (
                    len(items) + 1, p.style.esc(fill(rng, p, h))))
            out.append(paragraph(rng, p, "theory"))
            out.append("<ul>\n" + "\n".join(items) + "\n</ul>")
            count -= 1
        sub = 0
        per_sub = 6 if count > 12 else 0
        heads = set()
        for i in range(count):
            if per_sub and i % per_sub == 0:
                sub += 1
                while True:
                    what = rng.choice(p.topic["concepts"]
                                      + p.topic["outcomes"])
                    head = cap(rng.choice([
                        "{}", "the role of {}", "measuring {}",
                        "{} in context", "evidence on {}",
                        "{} reconsidered"]).format(what))
                    if head not in heads:
                        heads.add(head)
                        break
                out.append("<h3>%d.%d %s</h3>" % (si + 1, sub,
                                                  p.style.esc(head)))
            out.append(paragraph(rng, p, kind))
            if kind == "results" and i == 1 and table_no <= 3:
                out.append(data_table(rng, p, table_no))
                table_no += 1
            if kind == "discuss" and i == 0 and rng.random() < 0.4:
                items = [p.style.esc(fill(rng, p, t)) for t in rng.sample([
                    "Treat {A} as a long-term investment, not a quick fix.",
                    "Monitor {O} continuously rather than once a year.",
                    "Involve those affected by {A} early in the process.",
                    "Do not copy practices from {X} without adapting them.",
                    "Align {B} with the intended use of {A}.",
                ], 3)]
                out.append("<ul>\n" + "\n".join(
                    "<li>%s</li>" % it for it in items) + "\n</ul>")
            if per_sub and kind == "results" and i % 30 == 29 \
                    and table_no <= 6:
                out.append(data_table(rng, p, table_no))
                table_no += 1
    return out


def render_reference(p, r):
    title = r["title"]
    if not title.startswith("<"):
        title = p.style.esc(title)
    where = r["where"].replace("{ndash}", p.style.esc(p.style.ndash))
    return "<li>%s (%d). %s. %s</li>" % (
        p.style.esc(r["author"]), r["year"], title, where)


def abstract_text(rng, p):
    tp = p.topic
    a, b = rng.sample(tp["concepts"], 2)
    o = rng.choice(tp["outcomes"])
    x = rng.choice(tp["contexts"])
    m = rng.choice(tp["methods"])
    s = [
        rng.choice([
            "This paper examines how %s affect%s %s in %s."
            % (a, agree("A", a)["A_s"], o, x),
            "We study the relationship between %s and %s, drawing on "
            "evidence from %s." % (a, o, x),
            "Why do some organisations benefit from %s while others do "
            "not? We address this question in the context of %s." % (a, x),
        ]),
        rng.choice([
            "Building on research on %s, we develop a framework in which "
            "%s and %s jointly shape %s." % (b, a, b, o),
            "We argue that the effect of %s depends on %s." % (a, b),
            "We argue that %s shape%s %s only in combination with %s."
            % (a, agree("A", a)["A_s"], o, b),
        ]),
        rng.choice([
            "The framework is examined using %s." % m,
            "Data were analysed with %s." % m,
            "We report a study based on %s." % m,
        ]),
        rng.choice([
            "The results show that %s %s associated with higher %s, "
            "particularly where %s %s well developed."
            % (a, agree("A", a)["A_is"], o, b, agree("B", b)["B_is"]),
            "The findings are mixed: %s helps in some settings and hinders "
            "in others." % a,
            "The evidence suggests that %s matter%s less than is commonly "
            "assumed." % (b, agree("B", b)["B_s"]),
        ]),
        rng.choice([
            "Implications for research and practice are discussed.",
            "We close with implications for managers and an agenda for "
            "further research.",
            "The paper ends with suggestions for future work on %s." % a,
        ]),
    ]
    return " ".join(s)


def make_paper(index, tp, title, category, special, page, used_names):
    rng = random.Random(9800 + index * 7919)
    p = Paper()
    p.index = index
    p.topic = tp
    p.title = title
    p.category = category
    p.special = special
    p.page = page
    p.date = CONFERENCE_DAYS[tp["day"]]
    p.encoding = {"latin1": "iso-8859-1", "cp1252": "windows-1252"}.get(
        special, "utf-8")
    style_kind = rng.choice(["typo", "typo", "ascii", "entity"])
    if special == "cp1252":
        style_kind = "typo"
    p.style = Style(style_kind)
    p.used = {}
    n_auth = rng.choice([2, 2, 3, 3, 4])
    p.authors = []
    for i in range(n_auth):
        p.authors.append(person_name(
            rng, used_names, others=p.authors,
            force_accent=(i == 0 and (special in ("latin1", "cp1252")
                                      or index % 5 == 2))))
    affs = []
    for _ in range(rng.choice([1, 2, 2, 3])):
        a = rng.choice(AFFILIATIONS)
        if a not in affs:
            affs.append(a)
    p.affiliations = affs
    kws = rng.sample(tp["keywords"], rng.randint(4, 6))
    p.keywords = kws
    if special == "short":
        p.refs = make_references(rng, p, 3)
        target = 0
    elif special == "large":
        p.refs = make_references(rng, p, 40)
        target = 150000 + 30000 * (index % 2) + 12000
    else:
        p.refs = make_references(rng, p, rng.randint(8, 22))
        target = rng.choice([10500, 12000, 15000, 18000, 22000, 26000, 31000,
                             36000])
    p.abstract = abstract_text(rng, p)
    if special == "short":
        p.body = ["<h2>1. Extended Abstract</h2>",
                  paragraph(rng, p, "intro", 3),
                  "<h2>2. Work in Progress</h2>",
                  paragraph(rng, p, "discuss", 2)]
    else:
        p.body = build_sections(rng, p, target)
    return p


def paper_html(p):
    st = p.style
    authors = ", ".join(st.esc(a) for a in p.authors)
    affs = "; ".join(st.esc(a) for a in p.affiliations)
    kws = ", ".join(st.esc(k) for k in p.keywords)
    lines = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="%s"><title>%s</title>'
        '<link rel="stylesheet" href="../paper.css"></head>'
        % (p.encoding, st.esc(p.title)),
        '<body data-category="%s" data-page="%d" data-date="%s">'
        % (p.category, p.page, p.date),
        "<h1>%s</h1>" % st.esc(p.title),
        "<address><b>%s</b><br><i>%s</i></address>" % (authors, affs),
        '<dl class="keywords"><dt>Keywords</dt><dd>%s</dd></dl>' % kws,
        '<blockquote class="abstract"><p>%s</p></blockquote>'
        % st.esc(p.abstract),
    ]
    lines.extend(p.body)
    lines.append("<h2>References</h2>")
    lines.append('<ol class="references">')
    lines.extend(render_reference(p, r) for r in p.refs)
    lines.append("</ol>")
    lines.append("</body></html>")
    text = "\n".join(lines) + "\n"
    if p.encoding == "utf-8":
        return text.encode("utf-8")
    codec = "cp1252" if p.encoding == "windows-1252" else "latin-1"
    return text.encode(codec, errors="xmlcharrefreplace")


def build_volume():
    used_names = set()
    papers = []
    page = 1
    index = 1
    for key in TOPIC_ORDER:
        tp = TOPICS[key]
        entries = sorted(tp["papers"], key=lambda e: e[1] != "competitive")
        for title, category, special in entries:
            p = make_paper(index, tp, title, category, special, page,
                           used_names)
            p.data = paper_html(p)
            p.pages = max(1, round(len(p.data) / 3600))
            page += p.pages
            papers.append(p)
            index += 1
    return papers


PAPER_CSS = """\
/* Style sheet of the papers in the sample proceedings */
body { font-family: "DejaVu Serif", Georgia, serif; max-width: 46em;
       margin: 2em auto; padding: 0 1em; line-height: 1.45; color: #222;
       background: #fffdf8; }
h1 { font-size: 1.6em; color: #1f4d45; margin-bottom: .3em; }
address { font-style: normal; margin-bottom: 1em; color: #444; }
address b { display: block; font-size: 1.05em; color: #222; }
dl.keywords { font-size: .9em; margin: .5em 0 1em; }
dl.keywords dt { font-weight: bold; display: inline; }
dl.keywords dt::after { content: ": "; }
dl.keywords dd { display: inline; margin: 0; }
blockquote.abstract { margin: 1em 0 2em; padding: .6em 1em;
       background: #eef3ef; border-left: 4px solid #1f4d45;
       font-size: .95em; }
h2 { font-size: 1.2em; color: #1f4d45; margin-top: 1.8em; }
h3 { font-size: 1.05em; font-style: italic; }
table.data { border-collapse: collapse; margin: 1em auto; font-size: .9em; }
table.data caption { font-weight: bold; margin-bottom: .3em; }
table.data th, table.data td { border: 1px solid #bbb; padding: .2em .5em;
       text-align: right; }
table.data td:first-child { text-align: left; }
ol.references { font-size: .9em; }
ol.references li { margin-bottom: .3em; }
"""

# --------------------------------------------------------------------------
# Fixed pages
# --------------------------------------------------------------------------

PAGE_STYLE = """<style>
body { font-family: "DejaVu Sans", Verdana, sans-serif; max-width: 48em;
       margin: 1.5em auto; padding: 0 1em; color: #222; background: #fffdf8;
       line-height: 1.45; }
h1 { color: #1f4d45; font-family: "DejaVu Serif", Georgia, serif;
     border-bottom: 2px solid #c9a227; padding-bottom: .2em; }
h2 { color: #1f4d45; margin-top: 1.6em; }
h3 { color: #555; margin-bottom: .3em; }
a { color: #1f5f8b; }
code, kbd { font-family: "DejaVu Sans Mono", monospace; background: #eef3ef;
            padding: 0 .25em; }
table { border-collapse: collapse; }
td, th { padding: .25em .6em; vertical-align: top; text-align: left; }
table.toc td.page { text-align: right; white-space: nowrap; color: #555; }
table.toc tr:nth-child(even) { background: #f3f0e6; }
table.ops td { border-bottom: 1px solid #ddd; }
.authors { font-size: .9em; color: #555; }
.small { font-size: .85em; color: #666; }
</style>"""


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>%s</title>\n%s\n</head>\n<body>\n%s\n</body></html>\n"
            % (html.escape(title), PAGE_STYLE, body.strip()))


def e(text):
    return html.escape(text, quote=False)


def toc_page(papers):
    out = ["<h1>Table of Contents</h1>",
           "<p>%s<br>%s, %s</p>" % (e(VOLUME), e(CITY), e(DATES)),
           "<p class=\"small\">Front matter: <a href=\"preface.html\">"
           "Preface</a> &middot; <a href=\"reviewers.html\">Reviewers</a> "
           "&middot; <a href=\"Credits.html\">Credits</a> &middot; "
           "<a href=\"help.htm\">Searching the proceedings</a></p>"]
    for category, heading in (("competitive", "Competitive Papers"),
                              ("working", "Working Papers")):
        out.append("<h2>%s</h2>" % heading)
        for key in TOPIC_ORDER:
            group = [p for p in papers
                     if p.category == category and p.topic["key"] == key]
            if not group:
                continue
            out.append("<h3>%s</h3>" % e(TOPICS[key]["track"]))
            out.append("<table class=\"toc\">")
            for p in group:
                out.append(
                    "<tr><td><a href=\"papers/p%03d.html\">%s</a><br>"
                    "<span class=\"authors\">%s</span></td>"
                    "<td class=\"page\">p.&nbsp;%d</td></tr>"
                    % (p.index, e(p.title), e(", ".join(p.authors)), p.page))
            out.append("</table>")
    return page("Table of Contents", "\n".join(out))


def help_page():
    body = """
<h1>Searching the Proceedings</h1>
<p>The search form finds papers in this volume by the words they contain.
Open it with the <b>Search Screen</b> button of the toolbar (or
<i>Navigate &gt; Search Screen</i>), type words into one or more fields,
choose a category and press <b>Search</b> (or the Enter key).  The titles
of the papers found appear in a numbered list; double-click a title to open
the paper with every hit highlighted.</p>

<h2>The fields</h2>
<table class="ops">
<tr><th>Field</th><th>Searches</th></tr>
<tr><td>Abstract</td><td>the abstract of each paper</td></tr>
<tr><td>Full text</td><td>the whole text of each paper</td></tr>
<tr><td>Title</td><td>the titles</td></tr>
<tr><td>Authors</td><td>the names of the authors</td></tr>
<tr><td>Affiliation</td><td>universities, schools and other institutions</td></tr>
<tr><td>Keywords</td><td>the keywords the authors chose</td></tr>
<tr><td>Category</td><td>competitive papers, working papers, or all papers</td></tr>
</table>
<p>When several fields are filled in, a paper must match all of them.
Empty fields are ignored.  <b>Reset</b> clears the form; <b>Help</b> shows
this page.</p>

<h2>Words and operators</h2>
<p>Upper and lower case make no difference.  Words are combined with
operators:</p>
<table class="ops">
<tr><th>You type</th><th>You find papers that contain</th></tr>
<tr><td><code>leadership teams</code> or <code>leadership AND teams</code></td>
<td>both words</td></tr>
<tr><td><code>alliances OR partnerships</code></td><td>either word</td></tr>
<tr><td><code>learning NOT neural</code></td>
<td>the first word but not the second</td></tr>
<tr><td><code>(trust OR control) AND alliances</code></td>
<td>parentheses group terms; without them the query is read from left to
right</td></tr>
</table>

<h2>Wildcards</h2>
<p>An asterisk stands for any number of letters, a question mark for exactly
one, and an exclamation mark for one letter or none: <code>compet*</code> finds <i>competitive</i>, <i>competition</i> and
<i>competence</i>; <code>organi?ation</code> finds both spellings of
<i>organisation</i>; <code>partner!</code> finds <i>partner</i> and
<i>partners</i>.</p>

<h2>Keywords, phrases and proximity</h2>
<p>A term in double quotes is a <b>keyword</b>: it finds the papers whose
authors gave exactly that keyword in their list of keywords, such as
<code>"neural networks"</code> or <code>"resource-based view"</code>.  Type
the keyword as the paper lists it; upper and lower case make no difference,
and a keyword takes no wildcards.  A single word in quotes, such as
<code>"rivalry"</code>, is simply that word, found wherever it stands.</p>
<p>To find words standing next to each other anywhere in a paper, as a
phrase, use a proximity operator: <code>neural /+1w networks</code> finds
<i>neural</i> directly followed by <i>networks</i>, in the title, the
abstract or the text as well as among the keywords.  A proximity operator
between two words asks for them to occur near each other:</p>
<table class="ops">
<tr><td><code>strategic /3w alliances</code></td>
<td>within three words of each other, in either order</td></tr>
<tr><td><code>trust /+5w control</code></td>
<td>the second word at most five words after the first</td></tr>
<tr><td><code>learning /0s routines</code></td><td>in the same sentence</td></tr>
<tr><td><code>learning /1s routines</code></td>
<td>in the same or in neighbouring sentences</td></tr>
<tr><td><code>learning /0p memory</code></td><td>in the same paragraph</td></tr>
<tr><td><code>competitive ^ advantage</code></td>
<td>the second word directly after the first</td></tr>
</table>

<h2>Reading a paper</h2>
<p>The toolbar buttons <b>Next Highlight</b> and <b>Previous Highlight</b>
move from hit to hit inside the paper; <b>Next Document</b> and
<b>Previous Document</b> move along the result list; <b>Result List</b>
returns to the list.  <b>Table of Contents</b> lists every paper of the
volume by category.</p>
"""
    return page("Help", body)


def preface_page():
    body = """
<h1>Preface</h1>
<p>This volume collects the papers presented at the twelfth annual meeting
of the %(soc)s, held at the %(school)s of %(uni)s in %(city)s from
%(dates)s.  The theme of the meeting, <i>Organising for Learning in
Turbulent Times</i>, drew submissions from researchers in twenty-two
countries.</p>
<p>Papers appear in two categories.  <b>Competitive papers</b> were
selected through double-blind review by at least two members of the
programme committee; roughly one submission in three was accepted.
<b>Working papers</b> report research in progress and were chosen for the
promise of their questions rather than the finality of their answers.  Both
are arranged by conference track, and page numbers run continuously through
the volume.</p>
<p>The tracks reflect the concerns of our field at the close of the
decade: how firms compete and cooperate, how leaders lead, how
organisations learn and forget, how information technology is reshaping
work, and how management travels across borders.  Several papers draw on
methods that were exotic only a few years ago&#8212;neural networks,
genetic algorithms, agent-based simulation&#8212;while others return to the
patient craft of fieldwork.  We are pleased that both kinds of scholarship
find a home in the Society.</p>
<p>This is the first volume of the Society to appear on CD-ROM.  The
reader's search form lets you look for words in the full text or in any
of the bibliographic fields, and the table of contents gives the
traditional route into the volume.</p>
<p>We thank the reviewers, the track chairs, the staff of the %(school)s,
and %(pub)s, who produced this edition.</p>
<p><i>%(eds)s</i><br>Editors</p>
""" % dict(soc=e(SOCIETY), school=e(HOST_SCHOOL), uni=e(HOST_UNIVERSITY),
           city=e(CITY), dates=e(DATES), pub=e(PUBLISHER),
           eds=e(", ".join(EDITORS[:-1]) + " and " + EDITORS[-1]))
    return page("Preface", body)


def reviewers_page():
    rng = random.Random(4242)
    used = set(EDITORS)
    rows = []
    for _ in range(36):
        rows.append((person_name(rng, used), rng.choice(AFFILIATIONS)))
    rows.sort(key=lambda r: r[0].split(" ", 1)[1])
    chairs = []
    for key in TOPIC_ORDER:
        chairs.append((TOPICS[key]["track"], person_name(rng, used)))
    out = ["<h1>Reviewers</h1>",
           "<p>The programme committee thanks the following colleagues, who "
           "reviewed the submissions to the 1998 meeting.</p>",
           "<h2>Track chairs</h2>", "<table>"]
    out += ["<tr><td>%s</td><td>%s</td></tr>" % (e(t), e(n))
            for t, n in chairs]
    out += ["</table>", "<h2>Reviewers</h2>", "<table>"]
    out += ["<tr><td>%s</td><td class=\"small\">%s</td></tr>" % (e(n), e(a))
            for n, a in rows]
    out.append("</table>")
    return page("Reviewers", "\n".join(out))


def credits_page():
    body = """
<h1>Credits</h1>
<h2>%(vol)s</h2>
<p>Editors: %(eds)s</p>
<p>Conference organisation: %(school)s, %(uni)s, %(city)s</p>
<p>Conference secretariat: Priya Hartigan-Lowe, Teodora Fairlie</p>
<h2>CD-ROM edition</h2>
<p>Produced by %(pub)s</p>
<p>Reader software: KORU98 with the VELT retrieval engine</p>
<p>Indexing and production: Lucien Brennock-Voss, Wren Talbot</p>
<p>Cover and screen design: Ottilie Marchand-Reyes</p>
<p>Testing: the doctoral students of the %(school)s</p>
<p class="small">All papers remain the copyright of their authors.  The
volume may be copied for research and teaching.  Web addresses in this
edition point to example domains.</p>
""" % dict(vol=e(VOLUME), eds=e(", ".join(EDITORS)), school=e(HOST_SCHOOL),
           uni=e(HOST_UNIVERSITY), city=e(CITY), pub=e(PUBLISHER))
    return page("Credits", body)

# --------------------------------------------------------------------------
# Pictures
# --------------------------------------------------------------------------

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
S = 3  # pictures are drawn at three times their size and reduced

GREEN = (31, 77, 69)
GREEN_DARK = (18, 52, 47)
GREEN_LIGHT = (222, 233, 226)
GOLD = (201, 162, 39)
CREAM = (245, 240, 225)
PAPER = (255, 253, 248)
INK = (36, 48, 46)
BLUE = (31, 95, 139)

# Search form: label rows (top, bottom) left of the edit boxes.
SEARCH_LABELS = [("Abstract", 127, 150), ("Full text", 160, 183),
                 ("Title", 194, 216), ("Authors", 226, 249),
                 ("Affiliation", 259, 282), ("Keywords", 293, 316),
                 ("Category", 326, 349)]
SEARCH_EDIT_X = (164, 439)
SEARCH_BUTTONS = [("search", "Search", 145, 357, 136, 137),
                  ("reset", "Reset", 245, 357, 133, 135),
                  ("help", "Help", 345, 357, 138, 139)]
# Hot areas (left, top, right, bottom), in the order the program tests them.
SEARCH_AREAS = [
    ("Publisher", (502, 423, 627, 467), URL_PUBLISHER),
    ("Demo", (500, 353, 621, 404), URL_DEMO),
    ("University", (502, 278, 612, 341), URL_UNIVERSITY),
    ("School", (485, 135, 635, 269), URL_SCHOOL),
    ("Conference", (493, 86, 623, 126), URL_CONFERENCE),
    ("Mail", (25, 391, 262, 458), MAIL_ORGANISERS),
]
OPEN_AREAS = [
    ("Publisher", (108, 420, 265, 489), URL_PUBLISHER),
    ("University", (6, 406, 97, 471), URL_UNIVERSITY),
    ("Preface", (442, 245, 583, 272), "command 32794"),
    ("Table of Contents", (442, 312, 583, 339), "command 32796"),
    ("Reviewers", (442, 279, 583, 306), "command 32797"),
]
TOOLBAR = [(32778, "search_screen", "Search Screen"),
           (32779, "result_list", "Result List"),
           (32775, "previous_document", "Previous Document"),
           (32777, "previous_highlight", "Previous Highlight"),
           (32776, "next_highlight", "Next Highlight"),
           (32774, "next_document", "Next Document"),
           (32796, "table_of_contents", "Table of Contents")]


def pil():
    from PIL import Image, ImageDraw, ImageFont
    return Image, ImageDraw, ImageFont


_fonts = {}


def font(name, size):
    _, _, ImageFont = pil()
    size = int(round(size))
    key = (name, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(os.path.join(FONT_DIR, name), size)
    return _fonts[key]


SANS = "DejaVuSans.ttf"
SANS_B = "DejaVuSans-Bold.ttf"
SANS_C = "DejaVuSansCondensed.ttf"
SANS_CB = "DejaVuSansCondensed-Bold.ttf"
SERIF_B = "DejaVuSerif-Bold.ttf"
SERIF_I = "DejaVuSerif-Italic.ttf"
SERIF = "DejaVuSerif.ttf"


def box(l, t, r, b):
    """A rectangle of the picture (right and bottom exclusive) at scale S."""
    return [l * S, t * S, r * S - 1, b * S - 1]


def text_size(draw, text, f):
    x0, y0, x1, y1 = draw.textbbox((0, 0), text, font=f)
    return x1 - x0, y1 - y0, x0, y0


def fitted(draw, text, name, size, width):
    """The font of the given face, at most size points, in which text fits."""
    while size > 6:
        f = font(name, size * S)
        if text_size(draw, text, f)[0] <= width * S:
            return f
        size -= 0.5
    return font(name, 6 * S)


def text_at(draw, x, y, text, f, fill, anchor="la"):
    draw.text((x * S, y * S), text, font=f, fill=fill, anchor=anchor)


def koru_path(cx, cy, size, turns=1.6):
    """Points and widths of a koru (an unfurling frond) in a size box."""
    pts = []
    theta_max = turns * 2 * math.pi
    radius = size * 0.30
    steps = 400
    for i in range(steps + 1):
        t = i / steps
        th = t * theta_max
        r = radius * (t ** 1.35)
        phi = math.pi + theta_max - th  # ends on the left, heading down
        pts.append((cx + size * 0.06 + r * math.cos(phi),
                    cy - size * 0.12 + r * math.sin(phi),
                    0.035 + 0.07 * t))
    # stem: continue from the end of the spiral, bending to point down
    x, y, w = pts[-1]
    px, py, _ = pts[-2]
    dx, dy = x - px, y - py
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    length = size * 0.52
    k = 120
    for i in range(1, k + 1):
        t = i / k
        tx, ty = dx * (1 - t) + 0.35 * t, dy * (1 - t) + 1.0 * t
        m = math.hypot(tx, ty)
        x += tx / m * length / k
        y += ty / m * length / k
        pts.append((x, y, 0.105 - 0.03 * t))
    return [(x, y, w * size) for x, y, w in pts]


def draw_koru(draw, cx, cy, size, color):
    """Draw the emblem at picture coordinates (scaled by S inside)."""
    pts = koru_path(cx, cy, size)
    for x, y, w in pts:
        r = w * S / 2
        draw.ellipse([x * S - r, y * S - r, x * S + r, y * S + r], fill=color)
    x, y, w = pts[0]
    r = size * 0.075 * S
    draw.ellipse([x * S - r, y * S - r, x * S + r, y * S + r], fill=color)


def icon_envelope(draw, x, y, w, h, color):
    draw.rectangle([x * S, y * S, (x + w) * S, (y + h) * S], outline=color,
                   width=2 * S)
    draw.line([x * S, y * S, (x + w / 2) * S, (y + h * 0.6) * S,
               (x + w) * S, y * S], fill=color, width=2 * S)


def icon_columns(draw, x, y, w, h, color):
    draw.polygon([(x * S, (y + h * 0.28) * S), ((x + w / 2) * S, y * S),
                  ((x + w) * S, (y + h * 0.28) * S)], fill=color)
    draw.rectangle([x * S, (y + h * 0.3) * S, (x + w) * S,
                    (y + h * 0.38) * S], fill=color)
    for i in range(4):
        cxl = x + w * (0.12 + i * 0.25)
        draw.rectangle([(cxl - w * 0.05) * S, (y + h * 0.42) * S,
                        (cxl + w * 0.05) * S, (y + h * 0.86) * S], fill=color)
    draw.rectangle([x * S, (y + h * 0.9) * S, (x + w) * S, (y + h) * S],
                   fill=color)


def icon_shield(draw, x, y, w, h, color, inner):
    draw.polygon([(x * S, y * S), ((x + w) * S, y * S),
                  ((x + w) * S, (y + h * 0.55) * S),
                  ((x + w / 2) * S, (y + h) * S),
                  (x * S, (y + h * 0.55) * S)], fill=color)
    draw.line([((x + w / 2) * S, (y + h * 0.15) * S),
               ((x + w / 2) * S, (y + h * 0.8) * S)], fill=inner, width=2 * S)
    draw.line([((x + w * 0.2) * S, (y + h * 0.38) * S),
               ((x + w * 0.8) * S, (y + h * 0.38) * S)], fill=inner,
              width=2 * S)


def icon_play(draw, x, y, d, color, inner):
    draw.ellipse([x * S, y * S, (x + d) * S, (y + d) * S], fill=color)
    draw.polygon([((x + d * 0.38) * S, (y + d * 0.27) * S),
                  ((x + d * 0.76) * S, (y + d * 0.5) * S),
                  ((x + d * 0.38) * S, (y + d * 0.73) * S)], fill=inner)


def icon_globe(draw, x, y, d, color):
    draw.ellipse([x * S, y * S, (x + d) * S, (y + d) * S], outline=color,
                 width=2 * S)
    draw.ellipse([(x + d * 0.3) * S, y * S, (x + d * 0.7) * S, (y + d) * S],
                 outline=color, width=S + 1)
    draw.line([(x * S, (y + d / 2) * S), ((x + d) * S, (y + d / 2) * S)],
              fill=color, width=S + 1)
    draw.line([((x + d / 2) * S, y * S), ((x + d / 2) * S, (y + d) * S)],
              fill=color, width=S + 1)


def link_panel(draw, rect, fill, border, inset=2, radius=7):
    l, t, r, b = rect
    draw.rounded_rectangle(box(l + inset, t + inset, r - inset, b - inset),
                           radius=radius * S, fill=fill, outline=border,
                           width=S + 1)


def panel_lines(draw, rect, lines, x_from, color_main, color_sub,
                inset=2):
    """Centre a few text lines vertically in rect, starting at x_from."""
    l, t, r, b = rect
    width = r - inset - 6 - x_from
    # lines asking for the same face and size get the same (fitted) size
    best = {}
    for text, face, size, color in lines:
        f = fitted(draw, text, face, size, width)
        best[(face, size)] = min(best.get((face, size), f.size), f.size)
    rendered = []
    for text, face, size, color in lines:
        f = font(face, best[(face, size)])
        w, h, ox, oy = text_size(draw, text, f)
        rendered.append((text, f, w, h, ox, oy, color))
    gap = 3 * S
    total = sum(x[3] for x in rendered) + gap * (len(rendered) - 1)
    y = ((t + b) * S) / 2 - total / 2
    for text, f, w, h, ox, oy, color in rendered:
        draw.text((x_from * S - ox, y - oy), text, font=f, fill=color)
        y += h + gap


def gradient(img, top_color, bottom_color, y0=0, y1=None):
    _, ImageDraw, _ = pil()
    d = ImageDraw.Draw(img)
    w, h = img.size
    y1 = h if y1 is None else y1
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip(top_color,
                                                          bottom_color))
        d.line([(0, y), (w, y)], fill=c)


def finish(img):
    Image, _, _ = pil()
    return img.resize((img.width // S, img.height // S), Image.BOX)


def search_background():
    Image, ImageDraw, _ = pil()
    img = Image.new("RGB", (640 * S, 480 * S), CREAM)
    d = ImageDraw.Draw(img)
    # header band
    header = Image.new("RGB", (640 * S, 74 * S))
    gradient(header, (38, 92, 82), GREEN_DARK)
    img.paste(header, (0, 0))
    d.rectangle(box(0, 74, 640, 77), fill=GOLD)
    d.ellipse(box(12, 8, 70, 66), fill=(44, 104, 93))
    draw_koru(d, 41, 38, 52, CREAM)
    tf = font(SERIF_B, 30 * S)
    text_at(d, 82, 9, SHORT, tf, CREAM)
    tw = text_size(d, SHORT, tf)[0] / S
    text_at(d, 82 + tw + 14, 19, "Proceedings on CD-ROM",
            font(SERIF_I, 15 * S), (235, 220, 170))
    text_at(d, 83, 48, VOLUME, fitted(d, VOLUME, SANS, 11.5, 545),
            (214, 228, 222))
    # right column behind the link panels
    d.rectangle(box(476, 77, 640, 480), fill=GREEN_LIGHT)
    d.line([476 * S, 77 * S, 476 * S, 480 * S], fill=(190, 208, 198),
           width=S)
    # heading of the form
    text_at(d, 22, 84, "Search the Proceedings", font(SERIF_B, 17 * S),
            GREEN)
    text_at(d, 22, 104, "Fill in one or more fields, choose a category, "
            "then press Search.", fitted(d, "Fill in one or more fields, "
                                         "choose a category, then press "
                                         "Search.", SANS, 10.5, 440), INK)
    # the card behind labels and edit boxes (the edit area stays plain)
    d.rounded_rectangle(box(12, 120, 454, 355), radius=8 * S, fill=PAPER,
                        outline=(214, 205, 180), width=S)
    lf = font(SANS_B, 13 * S)
    for label, top, bottom in SEARCH_LABELS:
        w, h, ox, oy = text_size(d, label, lf)
        y = ((top + bottom) * S) / 2 - h / 2 - oy
        x = 154 * S - w - ox
        d.text((x, y), label, font=lf, fill=GREEN)
    # footer line under the mail panel
    text_at(d, 276, 446, "CD-ROM edition \u00b7 " + PUBLISHER,
            fitted(d, "CD-ROM edition \u00b7 " + PUBLISHER, SANS, 9.5, 190),
            (110, 110, 100))
    text_at(d, 276, 461, "%s \u00b7 %s" % (CITY, DATES),
            fitted(d, "%s \u00b7 %s" % (CITY, DATES), SANS, 9.5, 190),
            (110, 110, 100))
    # link panels
    areas = dict((n, r) for n, r, _ in SEARCH_AREAS)
    white = (255, 255, 255)
    # conference organiser
    r = areas["Conference"]
    link_panel(d, r, GREEN, GOLD)
    icon_globe(d, r[0] + 9, r[1] + 10, 20, CREAM)
    panel_lines(d, r, [("%s 1998" % SOCIETY_SHORT, SANS_B, 12, CREAM),
                       ("Conference page \u203a", SANS, 9.5,
                        (230, 215, 160))], r[0] + 36, CREAM, CREAM)
    # school
    r = areas["School"]
    link_panel(d, r, PAPER, GREEN, radius=9)
    d.rounded_rectangle(box(r[0] + 2, r[1] + 2, r[2] - 2, r[1] + 26),
                        radius=9 * S, fill=GREEN)
    d.rectangle(box(r[0] + 2, r[1] + 16, r[2] - 2, r[1] + 26), fill=GREEN)
    text_at(d, (r[0] + r[2]) / 2, r[1] + 14, "Host School",
            font(SANS_B, 11 * S), CREAM, anchor="mm")
    icon_columns(d, (r[0] + r[2]) / 2 - 22, r[1] + 34, 44, 36, GREEN)
    for i, (txt, face, size, col) in enumerate([
            ("Kerrigan School", SERIF_B, 13, INK),
            ("of Management", SERIF_B, 13, INK),
            ("Visit the School \u203a", SANS, 10, BLUE)]):
        f = fitted(d, txt, face, size, r[2] - r[0] - 14)
        text_at(d, (r[0] + r[2]) / 2, r[1] + 84 + i * 17 + (4 if i == 2
                                                            else 0),
                txt, f, col, anchor="mm")
    # university
    r = areas["University"]
    link_panel(d, r, PAPER, GREEN)
    icon_shield(d, r[0] + 8, r[1] + 16, 20, 28, GREEN, GOLD)
    panel_lines(d, r, [("Harbourside", "DejaVuSerifCondensed-Bold.ttf", 12,
                        INK),
                       ("University", "DejaVuSerifCondensed-Bold.ttf", 12,
                        INK),
                       ("Web site \u203a", SANS, 9.5, BLUE)], r[0] + 34,
                INK, BLUE)
    # demonstration
    r = areas["Demo"]
    link_panel(d, r, (255, 246, 214), GOLD)
    icon_play(d, r[0] + 9, r[1] + 12, 26, GOLD, white)
    panel_lines(d, r, [("Guided demo", SANS_B, 12, INK),
                       ("How to search \u203a", SANS, 9.5, BLUE)],
                r[0] + 42, INK, BLUE)
    # publisher
    r = areas["Publisher"]
    link_panel(d, r, GREEN, GOLD)
    draw_koru(d, r[0] + 21, r[1] + 24, 30, GOLD)
    panel_lines(d, r, [("Fernleaf", SERIF_B, 12.5, CREAM),
                       ("Digital Publishing \u203a", SANS, 9, (214, 228,
                                                               222))],
                r[0] + 40, CREAM, CREAM)
    # mail to the organisers
    r = areas["Mail"]
    link_panel(d, r, PAPER, GREEN)
    icon_envelope(d, r[0] + 14, r[1] + 20, 38, 26, GREEN)
    panel_lines(d, r, [("Write to the organisers", SANS_B, 12.5, INK),
                       ("E-mail about KORU98 \u203a", SANS, 10, BLUE)],
                r[0] + 64, INK, BLUE)
    return finish(img)


def open_background():
    Image, ImageDraw, _ = pil()
    img = Image.new("RGB", (640 * S, 480 * S), CREAM)
    d = ImageDraw.Draw(img)
    # a faint large emblem behind the title block
    draw_koru(d, 250, 250, 330, (236, 228, 206))
    # right column with the contents panels
    col = Image.new("RGB", (216 * S, 396 * S))
    gradient(col, (38, 92, 82), GREEN_DARK)
    img.paste(col, (424 * S, 0))
    d.ellipse(box(466, 38, 560, 132), fill=(44, 104, 93))
    draw_koru(d, 513, 85, 84, CREAM)
    text_at(d, 513, 160, SHORT, font(SERIF_B, 26 * S), CREAM, anchor="mm")
    text_at(d, 513, 188, "Port Ardley \u00b7 June 1998",
            font(SANS, 10 * S), (214, 228, 222), anchor="mm")
    d.line(box(452, 214, 574, 215)[:2] + box(452, 214, 574, 215)[2:],
           fill=GOLD, width=S)
    text_at(d, 513, 230, "IN THIS VOLUME", font(SANS_B, 10 * S),
            (230, 215, 160), anchor="mm")
    for name, rect, _ in OPEN_AREAS[2:]:
        link_panel(d, rect, CREAM, GOLD, inset=1, radius=5)
        f = fitted(d, name, SANS_B, 12, rect[2] - rect[0] - 30)
        text_at(d, rect[0] + 12, (rect[1] + rect[3]) / 2, name, f, GREEN,
                anchor="lm")
        text_at(d, rect[2] - 11, (rect[1] + rect[3]) / 2, "\u203a",
                font(SANS_B, 14 * S), GOLD, anchor="rm")
    text_at(d, 513, 362, "To search the papers, use the",
            font(SANS, 9 * S), (214, 228, 222), anchor="mm")
    text_at(d, 513, 376, "Search Screen button above.",
            font(SANS, 9 * S), (214, 228, 222), anchor="mm")
    # title block
    text_at(d, 34, 40, "PROCEEDINGS OF THE 1998 ANNUAL MEETING OF THE",
            fitted(d, "PROCEEDINGS OF THE 1998 ANNUAL MEETING OF THE",
                   SANS_B, 10.5, 360), (120, 104, 52))
    text_at(d, 34, 62, "Meridian Society", font(SERIF_B, 34 * S), GREEN)
    text_at(d, 34, 104, "for Organisational Research",
            font(SERIF_B, 24 * S), GREEN)
    d.rectangle(box(34, 146, 150, 149), fill=GOLD)
    text_at(d, 34, 166, "Organising for Learning", font(SERIF_I, 20 * S),
            INK)
    text_at(d, 34, 192, "in Turbulent Times", font(SERIF_I, 20 * S), INK)
    text_at(d, 34, 240, "%s, %s" % (CITY, DATES), font(SANS_B, 13 * S),
            INK)
    text_at(d, 34, 260, "Hosted by the %s," % HOST_SCHOOL,
            font(SANS, 11 * S), INK)
    text_at(d, 34, 276, HOST_UNIVERSITY, font(SANS, 11 * S), INK)
    text_at(d, 34, 316, "Edited by", font(SANS, 10 * S), (110, 110, 100))
    eds = ", ".join(EDITORS[:-1]) + " and " + EDITORS[-1]
    text_at(d, 34, 332, eds, fitted(d, eds, SERIF_I, 12.5, 380), INK)
    # bottom band with the outside links
    band = Image.new("RGB", (640 * S, 84 * S))
    gradient(band, GREEN_DARK, (12, 38, 34))
    img.paste(band, (0, 396 * S))
    d.rectangle(box(0, 396, 640, 399), fill=GOLD)
    areas = dict((n, r) for n, r, _ in OPEN_AREAS)
    r = areas["University"]
    link_panel(d, r, CREAM, GOLD)
    icon_shield(d, (r[0] + r[2]) / 2 - 10, r[1] + 8, 20, 24, GREEN, GOLD)
    for i, txt in enumerate(["Harbourside", "University"]):
        text_at(d, (r[0] + r[2]) / 2, r[1] + 42 + i * 12, txt,
                fitted(d, txt, SANS_CB, 10.5, r[2] - r[0] - 10), INK,
                anchor="mm")
    r = areas["Publisher"]
    visible = (r[0], r[1], r[2], 480)
    link_panel(d, (r[0], r[1], r[2], 482), CREAM, GOLD)
    draw_koru(d, r[0] + 24, r[1] + 29, 36, GREEN)
    panel_lines(d, visible, [("Fernleaf", SERIF_B, 14, GREEN),
                             ("Digital Publishing", SANS, 10, INK),
                             ("www \u203a", SANS, 9, BLUE)], r[0] + 46,
                GREEN, INK)
    text_at(d, 632, 428, "CD-ROM edition", font(SANS_B, 11 * S),
            (230, 215, 160), anchor="ra")
    text_at(d, 632, 446, "Full text of %d papers with search"
            % sum(len(t["papers"]) for t in TOPICS.values()),
            font(SANS, 10 * S), (214, 228, 222), anchor="ra")
    text_at(d, 632, 462, "\u00a9 1998 " + SOCIETY, fitted(
        d, "\u00a9 1998 " + SOCIETY, SANS, 9, 340), (170, 190, 182),
        anchor="ra")
    return finish(img)


def button_bitmap(label, down):
    Image, ImageDraw, _ = pil()
    w, h = 96, 34
    img = Image.new("RGB", (w * S, h * S), CREAM)
    d = ImageDraw.Draw(img)
    top, bottom = ((52, 118, 104), GREEN_DARK) if not down else \
        (GREEN_DARK, (30, 80, 70))
    face = Image.new("RGB", (w * S, h * S))
    gradient(face, top, bottom)
    mask = Image.new("L", (w * S, h * S), 0)
    ImageDraw.Draw(mask).rounded_rectangle([S, S, w * S - S - 1,
                                            h * S - S - 1], radius=7 * S,
                                           fill=255)
    img.paste(face, (0, 0), mask)
    d.rounded_rectangle([S, S, w * S - S - 1, h * S - S - 1], radius=7 * S,
                        outline=GOLD if not down else (150, 120, 30),
                        width=S + 1)
    if not down:
        d.line([(9 * S, 3 * S), ((w - 9) * S, 3 * S)], fill=(110, 165, 150),
               width=S)
    off = S if down else 0
    f = font(SANS_B, 14 * S)
    d.text((w * S / 2 + off, h * S / 2 + off), label, font=f,
           fill=CREAM if not down else (230, 215, 160), anchor="mm")
    return finish(img)


def tool_icon(name, size):
    """A toolbar image at size x size pixels with a transparent ground."""
    Image, ImageDraw, _ = pil()
    k = 8
    n = size * k
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    u = n / 24.0

    def P(x, y):
        return (x * u, y * u)

    def page_shape(x0=4, y0=2, x1=16, y1=21):
        d.polygon([P(x0, y0), P(x1 - 4, y0), P(x1, y0 + 4), P(x1, y1),
                   P(x0, y1)], fill=(255, 255, 255, 255),
                  outline=(60, 70, 70, 255))
        d.line([P(x0, y0), P(x1 - 4, y0), P(x1, y0 + 4), P(x1, y1),
                P(x0, y1), P(x0, y0)], fill=(60, 70, 70, 255),
               width=int(1.3 * u))
        for yy in (8, 11, 14, 17):
            d.line([P(x0 + 2.5, yy), P(x1 - 2.5, yy)],
                   fill=(150, 160, 160, 255), width=int(u))

    def arrow(x, y, direction, color=GREEN + (255,)):
        if direction == "right":
            pts = [P(x - 5, y - 2), P(x, y - 2), P(x, y - 5), P(x + 5, y),
                   P(x, y + 5), P(x, y + 2), P(x - 5, y + 2)]
        elif direction == "left":
            pts = [P(x + 5, y - 2), P(x, y - 2), P(x, y - 5), P(x - 5, y),
                   P(x, y + 5), P(x, y + 2), P(x + 5, y + 2)]
        elif direction == "up":
            pts = [P(x - 2, y + 5), P(x - 2, y), P(x - 5, y), P(x, y - 5),
                   P(x + 5, y), P(x + 2, y), P(x + 2, y + 5)]
        else:
            pts = [P(x - 2, y - 5), P(x - 2, y), P(x - 5, y), P(x, y + 5),
                   P(x + 5, y), P(x + 2, y), P(x + 2, y - 5)]
        d.polygon(pts, fill=color)

    if name == "search_screen":
        d.ellipse([P(3, 3), P(15, 15)], outline=GREEN + (255,),
                  width=int(2.4 * u))
        d.ellipse([P(5.5, 5.5), P(12.5, 12.5)], fill=(220, 236, 240, 255))
        d.line([P(13.5, 13.5), P(21, 21)], fill=(120, 90, 20, 255),
               width=int(3.2 * u))
    elif name == "result_list":
        for i, yy in enumerate((5, 10, 15, 20)):
            d.rectangle([P(2.5, yy - 1.5), P(5.5, yy + 1.5)],
                        fill=GOLD + (255,))
            d.line([P(8, yy), P(21.5, yy)], fill=GREEN + (255,),
                   width=int(2.2 * u))
    elif name in ("previous_document", "next_document"):
        page_shape(3, 2, 15, 21) if name == "next_document" else \
            page_shape(9, 2, 21, 21)
        arrow(16, 15, "right") if name == "next_document" else \
            arrow(8, 15, "left")
    elif name in ("previous_highlight", "next_highlight"):
        for yy, hl in ((5, False), (10, True), (15, False), (20, False)):
            if hl:
                d.rectangle([P(2, yy - 2.5), P(14, yy + 2.5)],
                            fill=(255, 214, 0, 255))
            d.line([P(3, yy), P(13, yy)], fill=(90, 100, 100, 255),
                   width=int(1.6 * u))
        arrow(18.5, 12, "up" if name == "previous_highlight" else "down")
    elif name == "table_of_contents":
        d.rectangle([P(3, 3), P(20, 21)], fill=GREEN + (255,))
        d.rectangle([P(5, 4.5), P(19, 19.5)], fill=CREAM + (255,))
        d.line([P(6.5, 3), P(6.5, 21)], fill=GOLD + (255,), width=int(u))
        for yy in (8, 11.5, 15):
            d.line([P(9, yy), P(15, yy)], fill=(80, 90, 90, 255),
                   width=int(1.4 * u))
            d.rectangle([P(16, yy - 0.8), P(17.5, yy + 0.8)],
                        fill=(80, 90, 90, 255))
    return img.resize((size, size), Image.LANCZOS)


def toolbar_strip():
    """Bitmap of the toolbar: seven 80 x 55 buttons with image and caption."""
    Image, ImageDraw, _ = pil()
    img = Image.new("RGB", (560, 55), (192, 192, 192))
    d = ImageDraw.Draw(img)
    f = font(SANS_C, 10)
    for i, (cid, name, caption) in enumerate(TOOLBAR):
        icon = tool_icon(name, 26)
        img.paste(icon, (i * 80 + 27, 2), icon)
        words = caption.split(" ")
        rows = [caption] if text_size(d, caption, f)[0] <= 76 else \
            [" ".join(words[:-1]), words[-1]]
        for j, row in enumerate(rows):
            y = 43 if len(rows) == 1 else 36 + j * 11
            d.text((i * 80 + 40, y), row, font=f, fill=(0, 0, 0),
                   anchor="mm")
    return img


def app_icon(size):
    Image, ImageDraw, _ = pil()
    n = size * 4
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([n * 0.04, n * 0.04, n * 0.96, n * 0.96],
                        radius=n * 0.2, fill=GREEN + (255,))
    d.rounded_rectangle([n * 0.04, n * 0.04, n * 0.96, n * 0.96],
                        radius=n * 0.2, outline=GOLD + (255,),
                        width=int(n * 0.025))
    global S
    saved = S
    S = 4
    draw_koru(d, size * 0.5, size * 0.52, size * 0.78, CREAM + (255,))
    S = saved
    return img.resize((size, size), Image.LANCZOS)


def app_icon_svg():
    size = 256
    pts = koru_path(size * 0.5, size * 0.52, size * 0.78)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" '
             'height="256" viewBox="0 0 256 256">',
             '<title>KORU98</title>',
             '<rect x="10.24" y="10.24" width="235.52" height="235.52" '
             'rx="51.2" fill="#1f4d45" stroke="#c9a227" stroke-width="6.4"/>',
             '<g fill="none" stroke="#f5f0e1" stroke-linecap="round" '
             'stroke-linejoin="round">']
    step = 12
    for i in range(0, len(pts) - 1, step):
        seg = pts[i:i + step + 1]
        w = sum(p[2] for p in seg) / len(seg)
        parts.append('<polyline stroke-width="%.2f" points="%s"/>' % (
            w, " ".join("%.2f,%.2f" % (x, y) for x, y, _ in seg)))
    parts.append("</g>")
    x, y, _ = pts[0]
    parts.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="#f5f0e1"/>'
                 % (x, y, size * 0.78 * 0.075))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def pictures_txt():
    lines = ["Pictures of the sample proceedings",
             "",
             "All coordinates are picture coordinates of the 640 x 480 "
             "pictures:",
             "left, top, right, bottom, right and bottom exclusive.",
             "",
             "Resource  File",
             "128       toolbar.bmp (toolbar bitmap, seven 80 x 55 buttons)",
             "128       koru98.png, koru98.svg (application icon)"]
    for key, label, x, y, up, down in SEARCH_BUTTONS:
        lines.append("%d       button_%s_up.bmp (%s, up)" % (up, key, label))
        lines.append("%d       button_%s_down.bmp (%s, down)"
                     % (down, key, label))
    lines += ["", "Toolbar images (toolbar/NAME.png 24 x 24, "
              "toolbar/NAME-16.png 16 x 16), in toolbar order:"]
    for cid, name, caption in TOOLBAR:
        lines.append("%d     %s  (%s)" % (cid, name, caption))
    lines += ["", "Search.bmp: field labels (right-aligned at x 154, left "
              "of the edit boxes at x %d-%d):" % SEARCH_EDIT_X]
    for label, top, bottom in SEARCH_LABELS:
        lines.append("  %-12s y %d-%d" % (label, top, bottom))
    lines += ["Search.bmp: picture buttons placed by the program "
              "(96 x 34):"]
    for key, label, x, y, up, down in SEARCH_BUTTONS:
        lines.append("  %-12s top-left %d,%d" % (label, x, y))
    lines += ["Search.bmp: hot areas, in the order they are tested, with "
              "the sample addresses:"]
    for name, r, url in SEARCH_AREAS:
        lines.append("  %-12s %d,%d,%d,%d  %s" % ((name,) + r + (url,)))
    lines += ["", "Open.bmp: hot areas, in the order they are tested:"]
    for name, r, url in OPEN_AREAS:
        lines.append("  %-18s %d,%d,%d,%d  %s" % ((name,) + r + (url,)))
    return "\n".join(lines) + "\n"


# --------------------------------------------------------------------------
# Main
# --------------------------------------------------------------------------

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)


def save_image(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if path.endswith(".bmp"):
        img.convert("RGB").save(path, format="BMP")
    else:
        img.save(path, format="PNG", optimize=True)


def main():
    papers = build_volume()
    if os.path.isdir(PAPERS):
        for name in os.listdir(PAPERS):
            if name.endswith(".html"):
                os.remove(os.path.join(PAPERS, name))
    for p in papers:
        write(os.path.join(PAPERS, "p%03d.html" % p.index), p.data)
    write(os.path.join(OUT, "paper.css"), PAPER_CSS)
    write(os.path.join(OUT, "TOC.html"), toc_page(papers))
    write(os.path.join(OUT, "help.htm"), help_page())
    write(os.path.join(OUT, "preface.html"), preface_page())
    write(os.path.join(OUT, "reviewers.html"), reviewers_page())
    write(os.path.join(OUT, "Credits.html"), credits_page())
    if "--no-pictures" in sys.argv:
        return
    save_image(search_background(), os.path.join(OUT, "Search.bmp"))
    save_image(open_background(), os.path.join(OUT, "Open.bmp"))
    for key, label, x, y, up, down in SEARCH_BUTTONS:
        save_image(button_bitmap(label, False),
                   os.path.join(OUT, "button_%s_up.bmp" % key))
        save_image(button_bitmap(label, True),
                   os.path.join(OUT, "button_%s_down.bmp" % key))
    for cid, name, caption in TOOLBAR:
        save_image(tool_icon(name, 24),
                   os.path.join(OUT, "toolbar", name + ".png"))
        save_image(tool_icon(name, 16),
                   os.path.join(OUT, "toolbar", name + "-16.png"))
    save_image(toolbar_strip(), os.path.join(OUT, "toolbar.bmp"))
    save_image(app_icon(256), os.path.join(OUT, "koru98.png"))
    write(os.path.join(OUT, "koru98.svg"), app_icon_svg())
    write(os.path.join(OUT, "pictures.txt"), pictures_txt())


if __name__ == "__main__":
    main()
